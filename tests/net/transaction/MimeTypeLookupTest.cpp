#include "net/transaction/MimeTypeLookup.h"
#include "net/transaction/MimeTypeTable.h"
#include <QStringList>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

TEST(MimeTypeLookup, TypeByTheLastExtensionOfTheLastComponent)
{
    const struct {
        const char* path;
        const char* type; // null: the database names none
    } cases[] = {
        { "/docs/library/os.html", "text/html" },
        { "/docs/PAGE.HTM", "text/html" },
        { "/style/site.css", "text/css" },
        { "/img/logo.png", "image/png" },
        { "/notes/readme.txt", "text/plain" },
        // Only the last extension counts, as in the engine's registry.
        { "/dist/archive.tar.gz", "application/gzip" },
        // A few globs tell case apart.
        { "/src/main.c", "text/x-csrc" },
        { "/src/main.C", "text/x-c++src" },
        // No extension: a dot in a folder name is none, nor is a trailing dot.
        { "/dir.d/Makefile", nullptr },
        { "/dir/file.", nullptr },
        { "", nullptr },
        { "/dir/file.qqzzunknown", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QString type = MimeTypeLookup::forPath(QString::fromLatin1(c.path));
        if (c.type)
            EXPECT_EQ(type, QString::fromLatin1(c.type));
        else
            EXPECT_TRUE(type.isNull()) << type.toStdString();
    }
    EXPECT_EQ(MimeTypeLookup::extensionOf(QStringLiteral("/a.b/c.tar.gz")), QStringLiteral("gz"));
}

// The cache is shared by the engine thread and workers: concurrent first
// asks and later hits all give the database's answer.
TEST(MimeTypeLookup, ThreadsAskingAtOnceGetTheSameAnswers)
{
    const QStringList extensions { "svg", "js", "json", "xml", "pdf", "woff", "ico", "mp4", "ogg", "webm" };
    std::vector<QStringList> answers(4);
    std::vector<std::thread> threads;
    for (auto& out : answers)
        threads.emplace_back([&extensions, &out] {
            for (int round = 0; round < 50; ++round)
                for (const QString& e : extensions)
                    if (round == 0)
                        out << MimeTypeLookup::forExtension(e);
                    else
                        EXPECT_EQ(MimeTypeLookup::forExtension(e), out.at(extensions.indexOf(e)));
        });
    for (auto& t : threads)
        t.join();
    for (const auto& out : answers)
        EXPECT_EQ(out, answers.front());
    EXPECT_EQ(answers.front().at(0), QStringLiteral("image/svg+xml"));
}

} // namespace

namespace {

TEST(MimeTypeTable, OwnRowsMatchWithoutCaseAndComeBeforeTheDatabase)
{
    const struct {
        const char* extension;
        const char* type; // null: no row
    } rows[] = {
        { "JPG", "image/jpeg" }, { "Jpg", "image/jpeg" }, { "jpg", "image/jpeg" },
        { "jpe", nullptr },
        { "vqs", "video/vqs" }, { "vqt", "application/octet-stream" },
        { "js", "application/x-javascript" }, { "aspx", "text/html" }, { "wmlc", "application/vnd.wap.wmlc" },
        { "", nullptr }, { "json", nullptr },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.extension);
        const QString type = MimeTypeTable::typeForExtension(QString::fromLatin1(row.extension));
        if (row.type)
            EXPECT_EQ(type, QString::fromLatin1(row.type));
        else
            EXPECT_TRUE(type.isNull());
    }
    // The lookup takes the table's answer first and the database's for the rest.
    EXPECT_EQ(MimeTypeLookup::forPath("/a/b.VQS"), QStringLiteral("video/vqs"));
    EXPECT_EQ(MimeTypeLookup::forPath("/a/b.php"), QStringLiteral("text/html"));
    EXPECT_EQ(MimeTypeLookup::forPath("/a/b.json"), QStringLiteral("application/json"));
}

} // namespace
