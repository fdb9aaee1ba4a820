#include "protect/ProtectCommands.h"

#include "app/MainContext.h"

namespace quenlark {

// Not built yet: no encrypted file is looked for, and nothing is encrypted.
void EncryptAndExit(MainContext&) {}

QString DecryptAtStart(MainContext&, const QString&, const std::function<void()>&)
{
    return QString();
}

} // namespace quenlark
