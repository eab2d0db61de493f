#pragma once
#include <string>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with its contents
// when the object goes away. path() ends with "/".
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + name; }

private:
    std::string m_path;
};

// Absolute path of a file under tests/fixtures/.
std::string fixturePath(const std::string& relative);

} // namespace testsupport
