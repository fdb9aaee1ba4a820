#pragma once

#include "widgets/TextBoxes.h"

namespace quenlark {

// Puts a record number into its box. The box is narrower than the number in some
// fonts: show its start (month and day) rather than the end the cursor would scroll to.
inline void showRecordNumber(LineBox* box, const QString& number)
{
    box->setText(number);
    box->setCursorPosition(0);
}

} // namespace quenlark
