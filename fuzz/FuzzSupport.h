#pragma once
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzz {

// One scratch file per process for targets that read from disk.
inline QString writeScratch(const uint8_t* data, size_t size)
{
    static std::string path = [] {
        std::string pattern = "/tmp/brisenda-fuzz-XXXXXX";
        int fd = ::mkstemp(pattern.data());
        if (fd >= 0)
            ::close(fd);
        return pattern;
    }();
    FILE* out = std::fopen(path.c_str(), "wb");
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
