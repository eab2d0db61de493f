/*
 * Tests the rules behind the editing screens without any views: the text checks, the bookmark
 * form, the folder form and the rows of the folder picker. The forms are filled by setting their
 * fields directly, then asked whether they can save or told to save, and the effect is read back
 * through the agent. The agent is the shared one, working on the manager the base fixture
 * installs, so it is fetched after the base is set up and released before that is torn down.
 */
#include "browserdata/panels/BookmarkEditing.h"
#include "tests/browserdata/AgentTest.h"

#include <QStringList>

using namespace browserdatatest;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

class BookmarkEditingTest : public AgentTest {
protected:
    void SetUp() override
    {
        AgentTest::SetUp();
        agent = BookmarkAgent::standardBookmarkAgent();
    }
    void TearDown() override
    {
        agent = nullptr;
        AgentTest::TearDown();
    }
    platform::RefPtr<BookmarkAgent> agent;
};

// Needs no fixture: both functions judge the text they are given and touch no store.
TEST(BookmarkEditingRules, LikelyAddressesAndTheFolderNameFilter)
{
    // A dot with something after it is enough. Nothing is needed before it, so ".com" passes while
    // "ab." does not.
    struct Url {
        QString text;
        bool likely;
    } urls[] = {{s("a.b"), true}, {s(".com"), true}, {s("example.com"), true}, {s("ab."), false},
                {s("abc"), false}, {s("."), false}, {s(""), false}, {QString(), false}};
    for (const Url& c : urls)
        EXPECT_EQ(isLikelyUrl(c.text), c.likely) << c.text.toStdString();

    // The position matters for spaces, which are refused at 0 and allowed at 3. Slashes and
    // backslashes are refused wherever they go, and inserting nothing is allowed.
    struct Edit {
        int position;
        QString inserted;
        bool allowed;
    } edits[] = {
        {0, s(" News"), false}, {0, QString(QChar(0x3000)) + s("News"), false}, {3, s(" "), true},
        {0, s("a/b"), false}, {2, s("\\"), false}, {0, s("News"), true}, {0, s(""), true},
    };
    for (const Edit& c : edits)
        EXPECT_EQ(isFolderNameEditAllowed(c.position, c.inserted), c.allowed) << c.position << c.inserted.toStdString();
}

TEST_F(BookmarkEditingTest, SaveIsEnabledForAValidChangedBookmark)
{
    // The first argument picks the kind of form: 1 starts blank, 0 starts from a page not yet
    // stored, 2 edits a stored bookmark.
    BookmarkEditForm add(1, nullptr, QString());
    add.title = s("Example");
    for (auto [typed, enabled] : {std::pair {"example", false}, {"example.com", true}, {"example.", false}}) {
        add.url = s(typed);
        EXPECT_EQ(add.canSave(), enabled) << typed;
    }

    // The address is valid, so the empty title is what keeps Save off.
    auto page = BookmarkEntry::bookmarkWithURL(s("http://page.test/"), s(""), nullptr);
    BookmarkEditForm current(0, page, QString());
    EXPECT_FALSE(current.canSave()) << "the page has no title";
    current.title = s("Page");
    EXPECT_TRUE(current.canSave());

    ASSERT_TRUE(agent->addBookmark(*BookmarkEntry::bookmarkWithURL(s("http://s.test/"), s("Stored"), nullptr)));
    BookmarkEditForm edit(2, agent->rootItems().front(), s("/"));
    EXPECT_FALSE(edit.canSave()) << "nothing changed";
    edit.title = s("Other");
    EXPECT_TRUE(edit.canSave());
    edit.title = s("Stored");
    EXPECT_FALSE(edit.canSave()) << "back to the stored title";
    // A differing location counts as a change by itself; the folder is not created in this test.
    edit.location = s("/News");
    EXPECT_TRUE(edit.canSave());
}

TEST_F(BookmarkEditingTest, SavingAddsOrEditsTheRowsOwnBookmark)
{
    ASSERT_TRUE(agent->addBookmarkFolder(s("F")));
    BookmarkEditForm add(1, nullptr, s("F"));
    add.title = s("A");
    add.url = s("http://a.test/");
    ASSERT_TRUE(add.save());
    EXPECT_TRUE(add.isSaved());
    add.title = s("B");
    add.url = s("http://b.test/");
    BookmarkEditForm addB(1, nullptr, s("F"));
    addB.title = s("B");
    addB.url = s("http://b.test/");
    ASSERT_TRUE(addB.save());

    // Renaming A to B's title keeps B.
    auto rows = *agent->itemsInFolder(s("F"));
    // New bookmarks go on top, so A, added first, is the last row.
    ASSERT_EQ(rows.back()->title(), s("A"));
    BookmarkEditForm edit(2, rows.back(), s("F"));
    edit.title = s("B");
    edit.url = s("http://a2.test/");
    ASSERT_TRUE(edit.save());
    QStringList urls;
    const auto after = *agent->itemsInFolder(s("F"));
    for (const auto& row : after)
        urls << row->title() + QLatin1Char('=') + row->url();
    // A was changed in place and still comes second. Had the save gone by title, it would have hit
    // the existing B.
    EXPECT_EQ(urls, (QStringList {s("B=http://b.test/"), s("B=http://a2.test/")}));
    EXPECT_FALSE(edit.canSave()) << "saved as it stands";
}

TEST_F(BookmarkEditingTest, FolderScreenAndPicker)
{
    ASSERT_TRUE(agent->addBookmarkFolder(s("News/Daily")));
    ASSERT_TRUE(agent->addBookmarkFolder(s("Other")));

    auto rows = folderPickerRows(s("/News"), s("News"), s("/"), s("News"));
    QStringList seen;
    // Packs a row into text as path, level, on or off, and a star when checked: "/News:2:off*" is
    // refused and checked.
    for (const FolderPickerRow& row : rows)
        seen << QStringLiteral("%1:%2:%3%4").arg(row.path).arg(row.level).arg(row.enabled ? "on" : "off").arg(row.checked ? "*" : "");
    EXPECT_EQ(seen, (QStringList {s("/:0:on"), s("/Other:2:on"), s("/News:2:off*"), s("/News/Daily:3:off")}));
    // The root row brings no text of its own; the picker screen shows "Bookmark" for it.
    EXPECT_TRUE(rows[0].text.isNull());
    EXPECT_EQ(rows[3].text, s("Daily"));

    // Create, pick another parent, go back: one folder under the pick.
    FolderEditForm create(0, QString(), s("News"));
    create.name = s("New");
    create.didSelectFolder(s("/Other"));
    ASSERT_TRUE(create.save());
    EXPECT_EQ(*agent->getFolders(s("Other")), QStringList {s("New")});
    EXPECT_EQ(*agent->getFolders(s("News")), QStringList {s("Daily")});

    FolderEditForm same(1, s("Other"), s("/"));
    EXPECT_FALSE(same.save()) << "the same name in the same place calls no agent";
    // A sibling already has the title News, so the agent refuses the rename.
    FolderEditForm clash(1, s("Other"), s("/"));
    clash.name = s("News");
    EXPECT_FALSE(clash.save());
    FolderEditForm rename(1, s("Other"), s("/"));
    rename.name = s("Renamed ");
    ASSERT_TRUE(rename.save());
    // The trailing space is kept, not trimmed, so the lookup needs it as well.
    EXPECT_TRUE(agent->getFolders(s("Renamed ")).has_value());
    FolderEditForm empty(0, QString(), s("/"));
    EXPECT_FALSE(empty.save());
}

} // namespace
