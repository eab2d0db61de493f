/*
 * Turns a charset label into a converter name by a linear search of one fixed alias table. The
 * search key is trimmed and lower-cased first, so the names in the table's left column must be
 * written in lower case or they can never match.
 */
#include "foundation/text/CharsetNames.h"

#include <cstring>

namespace {

struct Alias {
    const char* name;
    const char* converter;
};

// Names that web content uses, mapped as the engine maps them: the Chinese
// simplified family reads as GBK and Latin-1 as its windows superset.
constexpr Alias kAliases[] = {
    {"utf-8", "UTF-8"}, {"utf8", "UTF-8"}, {"unicode-1-1-utf-8", "UTF-8"},
    {"x-unicode20utf8", "UTF-8"},
    {"gbk", "GBK"}, {"gb2312", "GBK"}, {"gb_2312", "GBK"}, {"gb_2312-80", "GBK"},
    {"x-gbk", "GBK"}, {"csgb2312", "GBK"}, {"chinese", "GBK"}, {"iso-ir-58", "GBK"},
    {"cp936", "GBK"}, {"ms936", "GBK"}, {"windows-936", "GBK"}, {"euc-cn", "GBK"},
    {"x-euc-cn", "GBK"},
    {"gb18030", "gb18030"},
    {"iso-8859-1", "windows-1252"}, {"iso8859-1", "windows-1252"}, {"iso_8859-1", "windows-1252"},
    {"latin1", "windows-1252"}, {"l1", "windows-1252"}, {"cp819", "windows-1252"},
    {"ibm819", "windows-1252"}, {"us-ascii", "windows-1252"}, {"ascii", "windows-1252"},
    {"csisolatin1", "windows-1252"}, {"windows-1252", "windows-1252"},
    {"cp1252", "windows-1252"}, {"x-cp1252", "windows-1252"},
    {"big5", "Big5"}, {"big5-hkscs", "Big5-HKSCS"},
    {"utf-16", "UTF-16LE"}, {"utf-16le", "UTF-16LE"}, {"utf-16be", "UTF-16BE"},
    {"shift_jis", "Shift_JIS"}, {"sjis", "Shift_JIS"}, {"euc-jp", "EUC-JP"},
    {"euc-kr", "EUC-KR"}, {"iso-2022-jp", "ISO-2022-JP"},
};

} // namespace

QByteArray resolveCharsetName(const QByteArray& name)
{
    QByteArray key = name.trimmed().toLower();
    if (key.isEmpty())
        return QByteArray();
    // " GB2312 " becomes the key "gb2312" and answers "GBK".
    for (const Alias& alias : kAliases) {
        if (key == alias.name)
            return QByteArray(alias.converter);
    }
    // An unlisted name keeps its own letter case, because only the key was lower-cased. Whether a
    // converter exists for it shows when decodeWithCharset tries to open one.
    return name.trimmed();
}
