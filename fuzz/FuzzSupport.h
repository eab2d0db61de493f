#pragma once
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzz {

// The scratch file of one process, in the temporary folder ($TMPDIR), removed
// when the process ends normally (the replay's return, the fuzzer's exit).
struct ScratchFile {
    ScratchFile()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "brisenda-fuzz-XXXXXX").string();
        int fd = ::mkstemp(pattern.data());
        if (fd >= 0) {
            ::close(fd);
            path = pattern;
        }
    }
    ~ScratchFile()
    {
        if (!path.empty())
            ::unlink(path.c_str());
    }
    std::string path;
};

// One scratch file per process for targets that read from disk.
inline QString writeScratch(const uint8_t* data, size_t size)
{
    static ScratchFile scratch;
    const std::string& path = scratch.path;
    FILE* out = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    if (!out)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, out);
    std::fclose(out);
    return QString::fromStdString(path);
}

// Fails the run loudly: a broken invariant is a finding.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace fuzz
