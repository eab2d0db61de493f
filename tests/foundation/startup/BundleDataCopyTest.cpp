/*
 * Checks copyBundleData, which brings the bundle's res folder into the user's documents at
 * startup. The tests go from an empty documents folder through partly filled ones to a complete
 * one, and end with the remains of an interrupted copy. The rule throughout is that files the user
 * already has are kept and missing ones are added. File contents name their origin, so a wrong
 * overwrite is visible in the compared text.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

#include "foundation/startup/BundleDataCopy.h"
#include "tests/support/TempDir.h"

namespace {

// Makes the parent folders first. ASSERT_TRUE needs a void function and leaves only this helper,
// so the calling test runs on after a failed open.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // The marker tells a missing file from an empty one in the failure text.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A bundle "res" folder with settings and navigation data, and an empty documents folder.
class BundleDataCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(res + "Brisenda/setting/defsetting.ini", "bundle settings");
        writeFile(res + "Brisenda/usdata2/lp_navi", "bundle navi");
        // Only the documents folder itself is made; without a Brisenda folder in it the copy
        // counts as a first run.
        QDir().mkpath(documents);
    }

    // Must stay above res and documents, whose initialisers call temp.path(); members are
    // initialised in the order of declaration.
    testsupport::TempDir temp;
    QString res = QString::fromStdString(temp.path()) + "res/";
    QString documents = QString::fromStdString(temp.path()) + "Documents/";
};

TEST_F(BundleDataCopyTest, FirstRunCopiesTheWholeFolder)
{
    EXPECT_TRUE(copyBundleData(res, documents));
    EXPECT_EQ(readFile(documents + "Brisenda/setting/defsetting.ini"), "bundle settings");
    EXPECT_EQ(readFile(documents + "Brisenda/usdata2/lp_navi"), "bundle navi");
    // The temporary folder must not remain after a successful copy.
    EXPECT_FALSE(QFileInfo::exists(documents + "Brisenda.tmp"));
}

TEST_F(BundleDataCopyTest, PresentFolderWithoutNavigationDataGetsOnlyThat)
{
    // The folder exists but lacks lp_navi, so the missing file is added and the user's settings
    // stay.
    writeFile(documents + "Brisenda/setting/defsetting.ini", "user's copy");
    EXPECT_TRUE(copyBundleData(res, documents));
    EXPECT_EQ(readFile(documents + "Brisenda/setting/defsetting.ini"), "user's copy");
    EXPECT_EQ(readFile(documents + "Brisenda/usdata2/lp_navi"), "bundle navi");
}

TEST_F(BundleDataCopyTest, CompleteFolderIsLeftAlone)
{
    writeFile(documents + "Brisenda/setting/defsetting.ini", "user's copy");
    writeFile(documents + "Brisenda/usdata2/lp_navi", "user's navi");
    EXPECT_TRUE(copyBundleData(res, documents));
    EXPECT_EQ(readFile(documents + "Brisenda/setting/defsetting.ini"), "user's copy");
    EXPECT_EQ(readFile(documents + "Brisenda/usdata2/lp_navi"), "user's navi");
}

TEST_F(BundleDataCopyTest, APresentFolderGetsTheBundlesMissingFilesOneByOne)
{
    // Two more bundle files: usdata3/lp_navi also exists in the documents with other contents and
    // must survive, while help/lp_error is missing there and must arrive. The check is made for
    // each file, so a present folder does not hide a gap inside it.
    writeFile(res + "Brisenda/usdata3/lp_navi", "packed navi");
    writeFile(res + "Brisenda/help/lp_error", "packed error");
    writeFile(documents + "Brisenda/setting/defsetting.ini", "user's copy");
    writeFile(documents + "Brisenda/usdata2/lp_navi", "user's navi");
    writeFile(documents + "Brisenda/usdata3/lp_navi", "server's navi");
    EXPECT_TRUE(copyBundleData(res, documents));
    EXPECT_EQ(readFile(documents + "Brisenda/help/lp_error"), "packed error");
    EXPECT_EQ(readFile(documents + "Brisenda/usdata3/lp_navi"), "server's navi");
    EXPECT_EQ(readFile(documents + "Brisenda/setting/defsetting.ini"), "user's copy");
    EXPECT_EQ(readFile(documents + "Brisenda/usdata2/lp_navi"), "user's navi");
}

TEST_F(BundleDataCopyTest, LeftoverOfAnInterruptedCopyIsReplaced)
{
    // Stands for a copy that stopped halfway. Its contents must be discarded, not merged, or the
    // stray file half would end up in the finished folder.
    writeFile(documents + "Brisenda.tmp/setting/half", "half");
    EXPECT_TRUE(copyBundleData(res, documents));
    EXPECT_EQ(readFile(documents + "Brisenda/setting/defsetting.ini"), "bundle settings");
    EXPECT_FALSE(QFileInfo::exists(documents + "Brisenda/setting/half"));
    EXPECT_FALSE(QFileInfo::exists(documents + "Brisenda.tmp"));
}

} // namespace
