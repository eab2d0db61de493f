// INI text: parsing never fails on any bytes, and what is written reads back
// as the same tables.
#include "foundation/config/IniFile.h"
#include "foundation/text/TextConversion.h"
#include "fuzz/FuzzSupport.h"

namespace {

bool sameTables(const IniFile& a, const IniFile& b)
{
    if (a.sections().size() != b.sections().size())
        return false;
    for (const auto& [name, section] : a.sections()) {
        const IniSection* other = b.section(name);
        if (!other || other->values() != section->values())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bool error = false;
    QString text = decodeUTF8(reinterpret_cast<const char*>(data), int(size), error);
    IniFile ini;
    ini.parse(text.constData(), text.size());
    QString written = ini.toText();
    IniFile again;
    again.parse(written.constData(), written.size());
    fuzz::check(sameTables(ini, again));
    return 0;
}
