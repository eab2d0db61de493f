#pragma once
#include "foundation/files/AppFolders.h"
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzz {

// One scratch file per process for targets that read from disk.
inline QString writeScratch(const uint8_t* data, size_t size)
{
    // Never freed, and removed when the process exits.
    static const std::string& path = *[] {
        auto* made = new std::string((std::filesystem::temp_directory_path() / "brisenda-fuzz-XXXXXX").string());
        int fd = ::mkstemp(made->data());
        if (fd >= 0)
            ::close(fd);
        return made;
    }();
    static const bool cleanup = [] {
        std::atexit([] { ::unlink(path.c_str()); });
        return true;
    }();
    (void)cleanup;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, out);
    std::fclose(out);
    return QString::fromStdString(path);
}

// One data root per process for targets that read the system's own files
// (cookie, cache and icon folders); removed when the process exits.
inline QString scratchDataRoot()
{
    // Never freed: the exit handler still needs it after static teardown.
    static const std::string* root = [] {
        auto* made = new std::string((std::filesystem::temp_directory_path() / "brisenda-fuzz-root-XXXXXX").string());
        if (!::mkdtemp(made->data()))
            std::abort();
        setDataRoot(QString::fromStdString(*made));
        return made;
    }();
    static const bool cleanup = [] {
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*root, ec);
        });
        return true;
    }();
    (void)cleanup;
    return QString::fromStdString(*root);
}

// Writes the input to a file at path (its folder made when missing).
inline void writeFile(const QString& path, const uint8_t* data, size_t size)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path.toStdString()).parent_path(), ec);
    FILE* out = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!out)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, out);
    std::fclose(out);
}

// Fails the run loudly: a broken invariant is a finding.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace fuzz
