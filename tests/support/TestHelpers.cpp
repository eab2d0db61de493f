/*
 * Keeps a table from names to helper functions and looks up the one a command line asks for.
 */
#include "tests/support/TestHelpers.h"
#include <map>
#include <string>

namespace testsupport {

namespace {
std::map<std::string, HelperFunction>& helpers()
{
    // Built on first use, because registrations run during static initialization, whose order
    // across source files is not fixed.
    static std::map<std::string, HelperFunction> table;
    return table;
}
}

bool registerHelper(const char* name, HelperFunction helper)
{
    helpers()[name] = helper;
    return true;
}

HelperFunction helperFor(int argc, char** argv)
{
    const std::string flag = "--helper=";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(flag, 0) == 0) {
            const auto it = helpers().find(arg.substr(flag.size()));
            return it == helpers().end() ? nullptr : it->second;
        }
    }
    return nullptr;
}

} // namespace testsupport
