/*
 * Checks header names and values character by character for text that would break a header line.
 */
#include "net/http/HeaderText.h"

namespace VqNet {

bool isValidHeaderName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        const ushort u = c.unicode();
        // Leaves '!' (0x21) to '~' (0x7e) except the colon, so a space or a non-ASCII letter
        // refuses the name.
        if (u <= 0x20 || u >= 0x7f || u == ':')
            return false;
    }
    return true;
}

bool isValidHeaderValue(const QString& value)
{
    return !value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n'));
}

} // namespace VqNet
