/*
 * Creates uniquely named temporary folders, removes them on destruction, and builds fixture paths
 * from the source folder.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir()
{
    // mkdtemp overwrites the X's in this string with the chosen name.
    std::string pattern = (std::filesystem::temp_directory_path() / "brisenda-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern + "/";
}

TempDir::~TempDir()
{
    // With an error code, a failed removal does not throw from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string fixturePath(const std::string& relative)
{
    return std::string(BRISENDA_SOURCE_DIR) + "/tests/fixtures/" + relative;
}

} // namespace testsupport
