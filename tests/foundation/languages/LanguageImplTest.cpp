/*
 * Checks LanguageImpl's text lookup, language selection and change notices against the language
 * files of a fixture bundle. SetUp only sets the bundle path; the tests create the service
 * themselves, since one needs lookups without it and another changes the path first. The service
 * and the path are global, so TearDown clears both.
 */
#include <gtest/gtest.h>

#include "foundation/languages/LanguageImpl.h"
#include "tests/support/TempDir.h"

namespace {

class Counter : public ILanguageNotify {
public:
    void onLanguageChanged() override { ++count; }
    int count = 0;
};

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override { setBundlePath(QString::fromStdString(testsupport::fixturePath("bundle"))); }
    void TearDown() override
    {
        // One test has already destroyed the service by now, so a second call must do no harm.
        destroyLanguageService();
        setBundlePath(QString());
    }
};

} // namespace

TEST_F(LanguageTest, WithoutTheServiceAKeyIsItsOwnText)
{
    EXPECT_EQ(LanguageImpl::localizedString("Open in new page"), "Open in new page");
    createLanguageService();
    destroyLanguageService();
    EXPECT_EQ(LanguageImpl::localizedString("Cancel"), "Cancel");
}

TEST_F(LanguageTest, FindsEnabledFilesInNameOrderAndSkipsTheRest)
{
    createLanguageService();
    LanguageImpl* service = LanguageImpl::instance();
    ASSERT_TRUE(service);
    std::vector<QByteArray> names;
    for (auto& l : service->languages())
        names.push_back(l.name);
    // Disabled ("yes"), broken, wrong root and ".XML" files are left out;
    // "YES" in capitals does not disable.
    EXPECT_EQ(names, (std::vector<QByteArray> { "English", "Français", "Caps" }));
    // Creating the service already selects the first language found.
    EXPECT_EQ(service->currentIndex(), 0);
}

TEST_F(LanguageTest, LookupsReadSpacesAsUnderscoresAndMissingKeysAsEmpty)
{
    createLanguageService();
    EXPECT_EQ(LanguageImpl::localizedString("Open in new page"), "Open in new page");
    EXPECT_EQ(LanguageImpl::localizedString("Cancel"), "Cancel");
    EXPECT_EQ(LanguageImpl::localizedString("No such key"), "");
    ASSERT_TRUE(LanguageImpl::instance()->selectLanguage(1));
    EXPECT_EQ(LanguageImpl::localizedString("Cancel"), QString::fromUtf8("Annuler"));
    // An index out of range is refused and the current language stays.
    EXPECT_FALSE(LanguageImpl::instance()->selectLanguage(7));
    EXPECT_EQ(LanguageImpl::instance()->currentIndex(), 1);
}

TEST_F(LanguageTest, ObserversHearLaterChangesButNotTheFirstSelection)
{
    int ui = 0;
        createLanguageService();
    // Nothing here passes the counter to the service, so being notified rests on its
    // ILanguageNotify base.
    Counter counter;
    // Only the address serves, as the key shared by addObserver and removeObserver; the value is
    // not read.
    int owner;
    LanguageImpl::addObserver(&owner, [&] { ++ui; });
    LanguageImpl::instance()->selectLanguage(1);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(ui, 1);
    LanguageImpl::removeObserver(&owner);
    LanguageImpl::instance()->selectLanguage(0);
    EXPECT_EQ(ui, 1);
}

TEST_F(LanguageTest, AMissingFolderLeavesEveryLookupEmpty)
{
    testsupport::TempDir empty;
    setBundlePath(QString::fromStdString(empty.path()));
    createLanguageService();
    // The service exists but has no language, so a lookup gives empty text and not the key.
    EXPECT_EQ(LanguageImpl::instance()->currentIndex(), -1);
    EXPECT_EQ(LanguageImpl::localizedString("Cancel"), "");
}
