/*
 * Gives the resource tests small text-file helpers and a fixture that points the program's data
 * root at a temporary folder. The root is shared state set through setDataRoot, so a fixture
 * overriding SetUp or TearDown has to call these as well.
 */
#pragma once
#include "foundation/files/AppFolders.h"
#include "tests/support/TempDir.h"

#include <QString>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace restest {

inline QString q(const std::string& s) { return QString::fromStdString(s); }

inline void writeText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary, so the file is flushed and closed when this statement ends and
    // can be read back at once.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

// A fresh data root for each test, restored to the default afterwards.
class DataRootTest : public ::testing::Test {
protected:
    void SetUp() override { setDataRoot(q(m_root.path())); }
    void TearDown() override { setDataRoot(QString()); }

    // Paths under the data root's documents folder.
    std::string documents(const std::string& relative = "") const
    {
        return dataRootPath().toStdString() + relative;
    }

    // Built before SetUp and destroyed after TearDown, so the data root is reset before this
    // folder object goes.
    testsupport::TempDir m_root;
};

} // namespace restest
