#pragma once
#include "tests/support/TempDir.h"

#include <QByteArray>
#include <QString>
#include <fstream>
#include <iterator>
#include <string>

namespace filetest {

inline QString q(const std::string& s) { return QString::fromStdString(s); }

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace filetest
