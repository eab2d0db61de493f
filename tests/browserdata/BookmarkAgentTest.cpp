/*
 * Runs the bookmark agent against a real bookmark manager and checks the resulting tree as one
 * line of text, or the saved file byte by byte. The fixture fetches the shared agent after its
 * base has installed the manager. Most tests then go through the agent, but two add nodes directly
 * to the manager to get duplicate titles. Entries read back from the agent carry a handle to their
 * stored node, while entries made from text do not, and the agent treats the two differently.
 */
#include "browserdata/agents/BookmarkAgent.h"
#include "tests/browserdata/AgentTest.h"

#include <QStringList>

using namespace browserdatatest;

namespace {

const QByteArray kHeader("[Bookmark ver=1.0]\r\n");
// The same three lines rec() would give for an empty title and address.
const QByteArray kRoot("0;-1;0\r\n\r\n\r\n");

// A record is always three lines: a missing address still leaves its empty line.
QByteArray rec(const char* numbers, const char* title, const char* url = "")
{
    return QByteArray(numbers) + "\r\n" + title + "\r\n" + url + "\r\n";
}

// "title" for a bookmark, "title/" for a folder (its children in braces),
// a bookmark's url after "=" when asked.
QString describe(const BookmarkItem& folder, bool urls = false)
{
    QStringList parts;
    for (const auto& child : folder.children()) {
        QString part = child->title();
        if (child->type() == BookmarkItem::Folder)
            part += QLatin1Char('/');
        else if (urls)
            part += QLatin1Char('=') + child->url();
        // Braces appear only around children, so an empty folder reads "Z/" and a filled one
        // "A/{In}". Children stay in stored order, which makes comparing the text a check of the
        // order too.
        if (child->childCount())
            part += QLatin1Char('{') + describe(*child, urls) + QLatin1Char('}');
        parts << part;
    }
    return parts.join(QLatin1Char(','));
}

// The entry has no handle to a stored node, so the agent can go by its title only. Title comes
// first here, whereas bookmarkWithURL takes the address first.
platform::RefPtr<BookmarkEntry> item(const char* title, const char* url, unsigned tag = 0)
{
    auto made = BookmarkEntry::bookmarkWithURL(QString::fromUtf8(url), QString::fromUtf8(title), nullptr);
    made->setTag(tag);
    return made;
}

// Null is not the same as the empty string from s(""). Path lookup takes both as the root, but the
// move test refuses a null name, parent or destination.
QString null() { return QString(); }
QString s(const char* text) { return QString::fromUtf8(text); }

class BookmarkAgentTest : public AgentTest {
protected:
    void SetUp() override
    {
        AgentTest::SetUp();
        agent = BookmarkAgent::standardBookmarkAgent();
    }
    void TearDown() override
    {
        // Lets go of the agent while its manager still exists. The shared agent lives only as long
        // as it is held, so the next test can start with a new one.
        agent = nullptr;
        AgentTest::TearDown();
    }
    std::string tree(bool urls = false) { return describe(*bookmarks().root(), urls).toStdString(); }
    // Folders A{B{C}} and AB, bookmarks at the root.
    void buildFolders()
    {
        // One call creates the missing parents as well: A, then B in it, then C in that.
        ASSERT_TRUE(agent->addBookmarkFolder(s("A/B/C")));
        ASSERT_TRUE(agent->addBookmarkFolder(s("AB")));
    }

    platform::RefPtr<BookmarkAgent> agent;
};

TEST_F(BookmarkAgentTest, FolderPathsResolveOrAnswerNil)
{
    buildFolders();
    // Empty pieces are skipped, so "//A//B/" means A/B. Case counts: "a" does not find A. An
    // existing folder without sub-folders, such as A/B/C, answers an empty list, while an unknown
    // path answers no list at all.
    struct Case {
        QString path;
        bool resolves;
        QStringList folders;
    } cases[] = {
        {null(), true, {s("AB"), s("A")}},
        {s(""), true, {s("AB"), s("A")}},
        {s("/"), true, {s("AB"), s("A")}},
        {s("A"), true, {s("B")}},
        {s("A/B"), true, {s("C")}},
        {s("//A//B/"), true, {s("C")}},
        {s("A/B/C"), true, {}},
        {s("Nope"), false, {}},
        {s("A/Nope"), false, {}},
        {s("A/B/C/D"), false, {}},
        {s("a"), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        auto folders = agent->getFolders(c.path);
        auto items = agent->itemsInFolder(c.path);
        // Must be fatal: the list is dereferenced below, which is not allowed on an empty
        // optional.
        ASSERT_EQ(folders.has_value(), c.resolves);
        EXPECT_EQ(items.has_value(), c.resolves);
        if (c.resolves) {
            EXPECT_EQ(*folders, c.folders);
        }
    }
}

TEST_F(BookmarkAgentTest, CreatingAndDeletingFolders)
{
    ASSERT_TRUE(agent->addBookmarkFolder(s("A")));
    ASSERT_TRUE(agent->addBookmark(*item("Top", "http://top.test/")));
    ASSERT_TRUE(agent->addBookmark(*item("In", "http://in.test/"), s("A")));
    ASSERT_TRUE(agent->addBookmarkFolder(s("Z")));
    ASSERT_TRUE(agent->addBookmarkFolder(s("A/B/C")));
    EXPECT_EQ(tree(), "Z/,A/{B/{C/},In},Top") << "each new folder at the top of its parent";

    // Removal is stricter about slashes than lookup, which accepts a leading one.
    EXPECT_FALSE(agent->removeBookmarkFolder(s("/A"))) << "the empty first piece names no folder";
    EXPECT_FALSE(agent->removeBookmarkFolder(s("")));
    EXPECT_FALSE(agent->removeBookmarkFolder(s("A/Nope")));
    EXPECT_TRUE(agent->removeBookmarkFolder(s("A/B")));
    // Removing B took its sub-folder C along, and the bookmark beside it stayed.
    EXPECT_EQ(tree(), "Z/,A/{In},Top");
    EXPECT_TRUE(agent->removeBookmarkFolder(s("A")));
    EXPECT_EQ(tree(), "Z/,Top");
}

TEST_F(BookmarkAgentTest, AddingUpdatesTheSameTitleLastAtTheRootFirstInAFolder)
{
    ASSERT_TRUE(agent->addBookmarkFolder(s("F")));
    // Two of one title in each place, made behind the agent's back.
    for (BookmarkItem* folder : {bookmarks().root(), bookmarks().root()->findFolder(s("F"))}) {
        for (const char* url : {"http://one.test/", "http://two.test/"}) {
            // Goes directly to the manager because the agent would update the first T instead of
            // adding another. Each folder ends up with two.test above one.test.
            auto node = std::make_unique<BookmarkItem>(BookmarkItem::Bookmark, folder, 0);
            node->setTitle(s("T"));
            node->setUrl(s(url));
            ASSERT_TRUE(bookmarks().add(node, folder));
        }
    }
    // At the root the last T is updated, so one.test becomes new.test and two.test stays on top.
    // In F the first T is updated, so two.test becomes new.test and one.test stays below it.
    ASSERT_TRUE(agent->addBookmark(*item("T", "http://new.test/")));
    ASSERT_TRUE(agent->addBookmark(*item("T", "http://new.test/"), s("F")));
    EXPECT_EQ(tree(true), "F/{T=http://new.test/,T=http://one.test/},T=http://two.test/,T=http://new.test/")
        << "each new bookmark goes above the older ones";

    EXPECT_FALSE(agent->addBookmark(*item("X", "http://x.test/"), s("Nope")));
    ASSERT_TRUE(agent->addBookmark(*item("X", "http://x1.test/"), s("F")));
    ASSERT_TRUE(agent->addBookmark(*item("X", "http://x2.test/"), s("F")));
    // The two T's and a single X make three.
    EXPECT_EQ(agent->itemsInFolder(s("F"))->size(), 3u) << "one X, carrying the second address";
    EXPECT_EQ(agent->itemsInFolder(s("F"))->front()->url(), s("http://x2.test/")) << "new bookmarks go above the others";
}

TEST_F(BookmarkAgentTest, TheMoveTestRefusesOnlyTheFolderAndWhatLiesBelowIt)
{
    // No folders are created here: the answer comes from the names and paths alone. Whole pieces
    // are compared, so A may go to "AB" although the text starts with A, but not to "/A/" or
    // "A/B". Staying in the same parent, as B in A does, is allowed at this stage.
    struct Case {
        QString name, parent, destination;
        bool allowed;
    } cases[] = {
        {s("A"), s("/"), s("A/B"), false},
        {s("A"), s(""), s("A"), false},
        {s("A"), s("/"), s("/A/"), false},
        {s("A"), s("/"), s("AB"), true},
        {s("A"), s("/"), s("Z"), true},
        {s("B"), s("A"), s("A"), true},
        {s("B"), s("A"), s("/"), true},
        {s("B"), s("A"), s("A/B/C"), false},
        {null(), s("/"), s("Z"), false},
        {s("A"), null(), s("Z"), false},
        {s("A"), s("/"), null(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.name + QLatin1Char('|') + c.parent + QLatin1Char('|') + c.destination).toStdString());
        EXPECT_EQ(BookmarkAgent::isCanModifyBookmarkFolder(c.name, c.parent, QString(), c.destination), c.allowed);
    }
}

TEST_F(BookmarkAgentTest, RenamingAndMovingFolders)
{
    buildFolders();
    ASSERT_TRUE(agent->addBookmarkFolder(s("Z")));
    EXPECT_EQ(tree(), "Z/,AB/,A/{B/{C/}}");

    EXPECT_FALSE(agent->modifyBookmarkFolder(s("A"), s("/"), s("AB"), s("/"))) << "a sibling's title";
    EXPECT_FALSE(agent->modifyBookmarkFolder(s("A"), s("/"), s("A"), s("/"))) << "its own title";
    EXPECT_FALSE(agent->modifyBookmarkFolder(s("A"), s("/"), QString(), s("A/B"))) << "into its own sub-folder";
    EXPECT_FALSE(agent->modifyBookmarkFolder(s("Nope"), s("/"), s("N"), s("/")));
    // None of the refused calls may leave a half-done change behind.
    EXPECT_EQ(tree(), "Z/,AB/,A/{B/{C/}}");

    // A null new title keeps the old one, so this call only moves A, with everything below it.
    EXPECT_TRUE(agent->modifyBookmarkFolder(s("A"), s("/"), QString(), s("AB"))) << "a longer sibling title is another folder";
    EXPECT_EQ(tree(), "Z/,AB/{A/{B/{C/}}}");
    // Moves and renames in one call. The parent is now "AB/A", because the call before put A under
    // AB.
    EXPECT_TRUE(agent->modifyBookmarkFolder(s("B"), s("AB/A"), s("Moved"), s("Z")));
    EXPECT_EQ(tree(), "Z/{Moved/{C/}},AB/{A/}");
    EXPECT_TRUE(agent->modifyBookmarkFolder(s("A"), s("AB"), s("Renamed"), s("AB")));
    EXPECT_EQ(tree(), "Z/{Moved/{C/}},AB/{Renamed/}");
    // Title clashes are looked for in the destination: nothing else in AB is called Renamed, but Z
    // now has one.
    ASSERT_TRUE(agent->addBookmarkFolder(s("Z/Renamed")));
    EXPECT_FALSE(agent->modifyBookmarkFolder(s("Renamed"), s("AB"), QString(), s("Z"))) << "the destination has one of that title";
}

TEST_F(BookmarkAgentTest, RowsWorkOnTheirOwnBookmarkNotTheFirstOfTheirTitle)
{
    ASSERT_TRUE(agent->addBookmarkFolder(s("F")));
    ASSERT_TRUE(agent->addBookmark(*item("A", "http://a.test/"), s("F")));
    ASSERT_TRUE(agent->addBookmark(*item("B", "http://b.test/"), s("F")));
    // Added through the manager, since the agent would overwrite the A already there. New nodes go
    // on top, so the rows read A (a2.test), B, A (a.test).
    auto second = std::make_unique<BookmarkItem>(BookmarkItem::Bookmark, nullptr, 0);
    second->setTitle(s("A"));
    second->setUrl(s("http://a2.test/"));
    ASSERT_TRUE(bookmarks().add(second, bookmarks().root()->findFolder(s("F"))));

    // Taken once and used to the end, so later calls also meet handles whose node has been
    // removed, moved or renamed.
    auto rows = *agent->itemsInFolder(s("F"));
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(rows[2]->url(), s("http://a.test/"));
    EXPECT_TRUE(agent->removeBookmark(*rows[2], s("F"))) << "the second A's row";
    EXPECT_EQ(tree(true), "F/{A=http://a2.test/,B=http://b.test/}");
    EXPECT_FALSE(agent->removeBookmark(*rows[2], s("F"))) << "its node is gone";
    // The handle is good, but the named folder must also be the one that holds the node.
    EXPECT_FALSE(agent->removeBookmark(*rows[0], s("/"))) << "not in that folder";

    // Renaming A to B's title edits A; B stays.
    EXPECT_TRUE(agent->updateBookmark(*rows[0], s("B"), s("http://a-renamed.test/"), s("F")));
    EXPECT_EQ(tree(true), "F/{B=http://a-renamed.test/,B=http://b.test/}");
    // The last argument is the folder the bookmark should end up in, so the same title and address
    // with "/" amounts to a move out of F.
    EXPECT_TRUE(agent->updateBookmark(*rows[1], s("B"), s("http://b.test/"), s("/")));
    EXPECT_EQ(tree(true), "F/{B=http://a-renamed.test/},B=http://b.test/");
    EXPECT_FALSE(agent->updateBookmark(*item("B", "http://b.test/"), s("C"), s("http://c.test/"), s("/"))) << "no handle";

    // Without a handle the title rules hold.
    EXPECT_TRUE(agent->removeBookmark(*item("B", ""), s("/")));
    // The entry's address was empty and the stored one was not, so the title alone decided the
    // match.
    EXPECT_EQ(tree(true), "F/{B=http://a-renamed.test/}");
}

TEST_F(BookmarkAgentTest, AMoveThatCannotAddPutsTheBookmarkBack)
{
    ASSERT_TRUE(agent->addBookmarkFolder(s("F")));
    ASSERT_TRUE(agent->addBookmark(*item("One", "http://one.test/")));
    ASSERT_TRUE(agent->addBookmark(*item("Two", "http://two.test/")));
    auto rows = agent->rootItems();
    ASSERT_EQ(rows.size(), 2u);

    ASSERT_EQ(rows[0]->title(), s("Two"));
    // Shares the stored node of Two but has a line break in its address. The file keeps one field
    // per line, so such an address would split the record.
    auto broken = BookmarkEntry::bookmarkWithURL(s("http://two.test/\nx"), s("Two"), nullptr);
    broken->setNode(rows[0]->node());
    EXPECT_FALSE(agent->modifyBookmark(*broken, s("F"), s("/"))) << "the new folder refuses the address";
    // Two is back above One, in its old place and not merely somewhere in the folder.
    EXPECT_EQ(tree(true), "F/,Two=http://two.test/,One=http://one.test/");
    EXPECT_FALSE(agent->modifyBookmark(*rows[0], s("Nope"), s("/")));
    EXPECT_EQ(tree(true), "F/,Two=http://two.test/,One=http://one.test/");

    EXPECT_TRUE(agent->modifyBookmark(*rows[0], s("F"), s("/")));
    EXPECT_EQ(tree(true), "F/{Two=http://two.test/},One=http://one.test/");
}

TEST_F(BookmarkAgentTest, ChangesReachTheFileHalfASecondLater)
{
    ASSERT_TRUE(agent->addBookmarkFolder(s("News")));
    ASSERT_TRUE(agent->addBookmark(*item("Paper", "http://paper.test/", 77), s("News")));
    ASSERT_TRUE(agent->addBookmark(*item("Home", "http://home.test/", 78)));
    // Changes wait for a delayed save, so the file does not exist until the test clock moves.
    EXPECT_FALSE(exists(bookmarkFile()));
    advance(0.5);
    // The second number is the first number of the parent's record: Paper's 1 points to News.
    // Records go level by level, so Home precedes Paper although it was added later. The tags 77
    // and 78 do not appear; the file numbers its records itself.
    EXPECT_EQ(readBytes(bookmarkFile()),
              kHeader + kRoot + rec("1;0;1", "News") + rec("2;0;2", "Home", "http://home.test/")
                  + rec("3;1;2", "Paper", "http://paper.test/"));

    EXPECT_TRUE(agent->clear());
    // Read without advancing the clock: clearing writes at once, unlike the additions above.
    EXPECT_EQ(readBytes(bookmarkFile()), kHeader + kRoot);
    EXPECT_TRUE(agent->rootItems().empty());
}

TEST_F(BookmarkAgentTest, TheSharedAgentLivesWhileHeld)
{
    // A bare pointer, kept for comparing identity only; it does not keep the agent alive.
    BookmarkAgent* first = agent.get();
    EXPECT_EQ(BookmarkAgent::standardBookmarkAgent().get(), first);
    agent = nullptr;
    auto again = BookmarkAgent::standardBookmarkAgent();
    // A count of one means the holder here is the only one: the shared access itself keeps no
    // counted reference.
    EXPECT_EQ(again->refCount(), 1) << "a new agent after the last holder let go";
}

} // namespace
