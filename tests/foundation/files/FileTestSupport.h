/*
 * Small helpers that let the file tests prepare and inspect files byte for byte through the
 * standard library, independently of the readers and writers under test.
 */
#pragma once
#include "tests/support/TempDir.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace filetest {

inline QString q(const std::string& s) { return QString::fromStdString(s); }

// Replaces any earlier contents. The stream closes when the function returns, so the bytes are
// there for the next open.
inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that cannot be opened reads as an empty string.
inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a folder, sorted, without "." and "..".
inline std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    // readdir gives no particular order, so sorting makes comparison with a fixed list possible.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace filetest
