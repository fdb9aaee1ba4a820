#pragma once

#include <QByteArray>
#include <QString>

namespace quenlark {

// Files of this program are 8-bit text with CR LF line ends.
//
// Reading: a UTF-8 byte-order mark means UTF-8; otherwise bytes that are valid UTF-8
// and hold non-ASCII are UTF-8; otherwise Windows-1252 (so files made on Windows
// machines read correctly).
// Writing: Windows-1252 when every character is representable and the bytes read back
// as the same text; otherwise UTF-8 with a byte-order mark. Whatever the user types is
// therefore written and read back unchanged.
QString decode8Bit(const QByteArray& bytes);
QByteArray encode8Bit(const QString& text);

// Windows-1252 on its own, both ways. encodeWindows1252 returns false when a character
// has no place in the code page.
QString decodeWindows1252(const QByteArray& bytes);
bool encodeWindows1252(const QString& text, QByteArray& out);

} // namespace quenlark
