/*
 * Swaps double quotes and tildes between shown and stored field text.
 */
#include "text/ShownText.h"

namespace quenlark {

QString toStoredText(QString shown)
{
    return shown.replace(u'"', u'~');
}

QString toShownText(QString stored)
{
    return stored.replace(u'~', u'"');
}

} // namespace quenlark
