/*
 * Inserts or removes one letter right after the last dot; a name without a dot passes through
 * unchanged.
 */
#include "store/EncryptedName.h"

namespace quenlark {

QString encryptedName(const QString& plainName)
{
    const qsizetype dot = plainName.lastIndexOf(u'.');
    // Example: a.b.ACC becomes a.b.EACC.
    return dot < 0 ? plainName : plainName.left(dot + 1) + u'E' + plainName.mid(dot + 1);
}

QString restoredName(const QString& encryptedName)
{
    const qsizetype dot = encryptedName.lastIndexOf(u'.');
    return dot < 0 ? encryptedName : encryptedName.left(dot + 1) + encryptedName.mid(dot + 2);
}

} // namespace quenlark
