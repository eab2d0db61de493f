#include "platform/core/LibraryPages.h"

#include <QObject>
#include <QString>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

// Libraries of this process keep working once their read-only data went back:
// their relocated parts (virtual tables, addresses) are never handed back, so
// calls through them still land.
TEST(LibraryPages, LibrariesWorkAfterTheirDataPagesWentBack)
{
    struct Case {
        const char* name;
        bool found;
    };
    const Case cases[] = {
        { "libQt5Core", true },
        { "libstdc++", true },
        { "no-such-library", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::releaseLibraryDataPages(c.name) > 0, c.found) << c.name;
    QObject object;
    object.setObjectName(QString::number(42).repeated(3).toUpper());
    EXPECT_EQ(object.objectName(), QStringLiteral("424242"));
    EXPECT_EQ(QString::fromUtf8("\xE5\x8C\x97").toUtf8(), QByteArray("\xE5\x8C\x97"));
}

// The loader reads an object's relocation tables when it comes in: handed
// back, calls still land (bound ones and those bound on first use), a library
// loaded after them is relocated as usual, and exceptions still unwind.
TEST(LibraryPages, ObjectsRunAndLoadAfterTheirRelocationTablesWentBack)
{
    EXPECT_GT(platform::releaseRelocationTables(), 0u) << "Qt's tables at least";
    QObject object;
    object.setObjectName(QString::number(7).repeated(2));
    EXPECT_EQ(object.objectName(), QStringLiteral("77"));
    void* library = dlopen("libcrypt.so.1", RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(library) << dlerror();
    auto crypt = reinterpret_cast<char* (*)(const char*, const char*)>(dlsym(library, "crypt"));
    ASSERT_TRUE(crypt);
    const char* hashed = crypt("pages", "ab");
    ASSERT_TRUE(hashed);
    EXPECT_EQ(std::string(hashed).substr(0, 2), "ab");
    EXPECT_GT(platform::releaseRelocationTables(), 0u);
    bool caught = false;
    try {
        throw std::runtime_error("unwound");
    } catch (const std::runtime_error& e) {
        caught = std::string(e.what()) == "unwound";
    }
    EXPECT_TRUE(caught);
    dlclose(library);
}

} // namespace
