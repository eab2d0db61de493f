/*
 * Checks how ResourceConfig loads an ini map into tables and turns the names in it into folders
 * and files under the data root. Most tests write their own res.ini through loadText and compare
 * the results with paths from documents(); the last one loads the map kept in the source tree.
 */
#include "foundation/resources/ResourceConfig.h"

#include "tests/foundation/resources/ResourceTestSupport.h"

namespace {

using restest::exists;
using restest::q;

class ResourceConfigTest : public restest::DataRootTest {
protected:
    // Each call overwrites the same file and loads it into the same m_config, so a second call
    // shows what a reload replaces and what it keeps.
    bool loadText(const std::string& text)
    {
        const std::string path = m_bundle.file("res.ini");
        restest::writeText(path, text);
        return m_config.load(q(path));
    }

    testsupport::TempDir m_bundle;
    ResourceConfig m_config;
};

TEST_F(ResourceConfigTest, KeepsValuesAsWrittenAndStripsThemOnLookup)
{
    ASSERT_TRUE(loadText("[Strings]\r\nTimeout=\"30\"\r\n[Files]\r\nhelpIndex=\"index.html\"\r\n"
                         "[LocalStr]\r\nok=\"OK\"\r\nplain=Cancel\r\n"));
    // The Strings table keeps its quotes until tableValue strips them, while local strings have
    // lost theirs by the time they are in the table. A missing key gives null.
    EXPECT_EQ(m_config.strings().value("Timeout"), "\"30\"");
    EXPECT_EQ(ResourceConfig::tableValue(m_config.strings(), "Timeout"), "30");
    EXPECT_TRUE(ResourceConfig::tableValue(m_config.strings(), "Missing").isNull());
    EXPECT_EQ(m_config.fileName("helpIndex"), "index.html");
    EXPECT_TRUE(m_config.fileName("nothing").isNull());
    EXPECT_EQ(m_config.localStrings().value("ok"), "OK");
    EXPECT_EQ(m_config.localStrings().value("plain"), "Cancel");
}

TEST_F(ResourceConfigTest, DirectoryCreatesTheFolderUnderTheDataRoot)
{
    ASSERT_TRUE(loadText("[Dirs]\nhelp=\"Brisenda/help\"\n[Files]\nindex=index.html\n"));
    // The folder must be absent first, to prove that directory() makes it. Its answer ends in a
    // slash, so a file name can follow directly.
    ASSERT_FALSE(exists(documents("Brisenda/help")));
    const QString folder = m_config.directory("help");
    EXPECT_EQ(folder.toStdString(), documents("Brisenda/help/"));
    EXPECT_TRUE(std::filesystem::is_directory(documents("Brisenda/help")));
    EXPECT_EQ(m_config.filePath("help", "index").toStdString(), documents("Brisenda/help/index.html"));
    EXPECT_TRUE(m_config.directory("absent").isNull());
    EXPECT_TRUE(m_config.filePath("absent", "index").isNull());
    EXPECT_TRUE(m_config.filePath("help", "absent").isNull());
}

TEST_F(ResourceConfigTest, DirectoryIsNullWhenTheFolderCannotBeMade)
{
    // A plain file occupies "blocker", so "blocker/inner" cannot be created, and the caller gets
    // null instead of an unusable path.
    restest::writeText(documents("blocker"), "a file where a folder should go");
    ASSERT_TRUE(loadText("[Dirs]\nblocked=blocker/inner\n"));
    EXPECT_TRUE(m_config.directory("blocked").isNull());
}

TEST_F(ResourceConfigTest, LoadReplacesPresentSectionsAndMergesLocalStrings)
{
    ASSERT_TRUE(loadText("[Strings]\na=1\nb=2\n[Images]\nlogo=logo.png\n[LocalStr]\nx=1\n"));
    ASSERT_TRUE(loadText("[Strings]\nc=3\n[LocalStr]\ny=2\n"));
    // The second [Strings] drops a and b. [Images] is not in the second text, so logo stays, and
    // [LocalStr] adds y to x.
    EXPECT_EQ(m_config.strings().size(), 1);
    EXPECT_EQ(m_config.strings().value("c"), "3");
    EXPECT_EQ(m_config.images().value("logo"), "logo.png");
    EXPECT_EQ(m_config.localStrings().size(), 2);
}

TEST_F(ResourceConfigTest, AFileThatDoesNotLoadChangesNothing)
{
    ASSERT_TRUE(loadText("[Strings]\na=1\n"));
    // Both loads fail and must leave the table from the first one in place.
    EXPECT_FALSE(m_config.load(q(m_bundle.file("missing.ini"))));
    EXPECT_FALSE(loadText(""));
    EXPECT_EQ(m_config.strings().value("a"), "1");
}

TEST(ResourceBundle, ShippedMapLoadsAndNamesItsFolders)
{
    // Only the tables are looked at, so no folder is created and the data root fixture is not
    // needed.
    ResourceConfig config;
    ASSERT_TRUE(config.load(QStringLiteral(BRISENDA_SOURCE_DIR "/res/Brisenda/setting/res.ini")));
    EXPECT_FALSE(config.dirs().isEmpty());
    EXPECT_TRUE(config.dirs().contains("help"));
}

} // namespace
