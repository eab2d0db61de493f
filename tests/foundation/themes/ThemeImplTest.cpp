/*
 * Runs the theme service against a fixture bundle and checks which theme folders it lists, which
 * one is current and how an image name becomes a path. The bundle path is shared state that must
 * be set before the service is created, because the themes are looked up under it.
 */
#include <gtest/gtest.h>

#include "foundation/languages/LanguageImpl.h"
#include "foundation/themes/ThemeImpl.h"
#include "tests/support/TempDir.h"

namespace {

class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override { setBundlePath(QString::fromStdString(testsupport::fixturePath("bundle"))); }
    void TearDown() override
    {
        // Without this the next test in the process would start with a service, while the image
        // test first checks the answer given when there is none.
        destroyThemeService();
        setBundlePath(QString());
    }
};

} // namespace

TEST_F(ThemeTest, ListsOnlyEnabledThemesWithAValidInfoFile)
{
    createThemeService();
    std::vector<QByteArray> folders;
    for (auto& t : ThemeImpl::instance()->themes())
        folders.push_back(t.folder);
    // "Common", plain files, broken or wrong-root info.xml and disabled themes are left out.
    EXPECT_EQ(folders, (std::vector<QByteArray> { "Blue", "Green" }));
    // Nothing has been selected yet: the first listed theme is current.
    EXPECT_EQ(ThemeImpl::instance()->currentThemeFolder(), "Blue");
}

TEST_F(ThemeTest, ImagesResolveInTheThemeThenInCommon)
{
    EXPECT_EQ(ThemeImpl::image("button.png"), "button.png"); // no service yet
    createThemeService();
    EXPECT_EQ(ThemeImpl::image("button.png"), "res/Themes/Blue/Images/button.png");
    EXPECT_EQ(ThemeImpl::image("shared.png"), "res/Themes/Common/Images/shared.png");
    // A name found in neither folder still gets a path in Common, so a returned path does not
    // prove that the file exists.
    EXPECT_EQ(ThemeImpl::image("nowhere.png"), "res/Themes/Common/Images/nowhere.png");
    ASSERT_TRUE(ThemeImpl::instance()->selectThemeNamed("Green"));
    EXPECT_EQ(ThemeImpl::image("button.png"), "res/Themes/Green/Images/button.png");
    // A refused selection leaves the earlier choice, Green, in place.
    EXPECT_FALSE(ThemeImpl::instance()->selectThemeNamed("Off"));
    EXPECT_EQ(ThemeImpl::instance()->currentThemeFolder(), "Green");
}

TEST_F(ThemeTest, AMissingThemesFolderPointsEveryImageIntoCommon)
{
    testsupport::TempDir empty;
    setBundlePath(QString::fromStdString(empty.path()));
    createThemeService();
    EXPECT_EQ(ThemeImpl::instance()->currentIndex(), -1);
    EXPECT_EQ(ThemeImpl::image("a.png"), "res/Themes/Common/Images/a.png");
}
