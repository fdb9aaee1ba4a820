#pragma once

#include <QString>

namespace quenlark {

struct MainContext;

// Before the shown record 'number' is written over: true when its file may be
// replaced. When the file on disk is no longer what was read when the record was shown
// (another program or another computer changed it), the user is asked: Yes replaces
// that version, No saves the text as a new record so that both versions are kept. A
// file that is gone meanwhile may be written again under its number.
bool mayReplaceShownRecord(MainContext& m, const QString& number);

// The question asked then.
QString changedElsewhereText();
QString changedElsewhereTitle();

} // namespace quenlark
