#pragma once

#include <QString>

namespace quenlark {

// A record file holds two double-quoted fields, so a field can never hold a double
// quote: the user's double quotes are stored as "~" and shown again as double quotes.
QString toStoredText(QString shown); // '"' -> '~'
QString toShownText(QString stored); // '~' -> '"'

} // namespace quenlark
