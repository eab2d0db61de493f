#pragma once

// Second-process helpers: a test binary started as `binary --helper=NAME`
// runs the helper NAME instead of its tests and exits with its result.
namespace testsupport {

using HelperFunction = int (*)();
bool registerHelper(const char* name, HelperFunction helper);
// The helper named on the command line, or null.
HelperFunction helperFor(int argc, char** argv);

} // namespace testsupport

#define BRISENDA_TEST_HELPER(name)                                                                  \
    static int name##Helper();                                                                      \
    [[maybe_unused]] static const bool name##Registered = testsupport::registerHelper(#name, &name##Helper); \
    static int name##Helper()
