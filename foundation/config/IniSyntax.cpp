/*
 * Tests the six ASCII blanks directly and asks ICU about the rest, where U+00A0 is not white
 * space.
 */
#include "foundation/config/IniSyntax.h"

#include <unicode/uchar.h>

namespace ini {

bool isWhiteSpace(unsigned short c)
{
    if (c < 0x80)
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    return u_charDirection(c) == U_WHITE_SPACE_NEUTRAL;
}

} // namespace ini
