#include "tests/support/TestHelpers.h"
#include <gtest/gtest.h>

#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/WebCoreWorkerThread.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr const char* kRunRootVariable = "BRISENDA_TEST_RUN_ROOT";

// Everything a test process writes stays in one folder of its own, removed at
// the end: HOME, the XDG folders and TMPDIR point into it, so a test that
// forgets its temporary root, or a fixture that lives to the exit, writes
// nothing outside. Answers the folder to remove; empty for a process that a
// test started (a death-test child, the browser under test), which uses its
// parent's folder and leaves the removal to it.
std::string isolateRun()
{
    if (std::getenv(kRunRootVariable))
        return {};
    std::string root = (std::filesystem::temp_directory_path() / "brisenda-run-XXXXXX").string();
    if (!::mkdtemp(root.data())) {
        std::perror("brisenda tests: no run folder");
        std::_Exit(1);
    }
    const std::string home = root + "/home";
    const std::pair<const char*, std::string> folders[] = {
        { "HOME", home },
        { "XDG_DATA_HOME", home + "/.local/share" },
        { "XDG_CONFIG_HOME", home + "/.config" },
        { "XDG_CACHE_HOME", home + "/.cache" },
        { "TMPDIR", root + "/tmp" },
    };
    for (const auto& [name, path] : folders) {
        std::filesystem::create_directories(path);
        ::setenv(name, path.c_str(), 1);
    }
    ::setenv(kRunRootVariable, root.c_str(), 1);
    return root;
}

} // namespace

// Shared main of every test binary: the page engine never opens a window in
// tests, and sounds play on SDL's silent driver.
int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string runRoot = isolateRun();
    const testsupport::HelperFunction helper = testsupport::helperFor(argc, argv);
    if (!helper)
        ::testing::InitGoogleTest(&argc, argv);
    int result = helper ? helper() : RUN_ALL_TESTS();
    // The engine thread ends first (it may be inside a wait on this thread),
    // so what it held is either freed or reachable when the leaks are counted.
    if (WebCoreWorkerThread* engine = EngineCommandQueue::engineThread())
        engine->stop();
#if defined(__SANITIZE_ADDRESS__)
    // _Exit skips the exit-time check: ask for it here.
    if (__lsan_do_recoverable_leak_check() && result == 0)
        result = 1;
#endif
    if (!runRoot.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(runRoot, ec);
    }
    // Ends without static teardown: libraries the engine thread loaded late
    // (network bearer plug-ins and their bus connection) would otherwise be
    // torn down under the engine's Qt objects.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(result);
}
