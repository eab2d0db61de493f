/*
 * Exercises the bookmark tree, the text file it is kept in and the manager that changes it, using
 * real files below a temporary data root. A case either writes raw records and loads them through
 * a BookmarkModel, or builds a tree through a BookmarkManager and reads the saved bytes back.
 * Trees are compared as one-line strings from describe(), files byte by byte. Delayed saves run on
 * the test clock, so nothing is written by a timer until the case calls advance(). Each case
 * starts from its own directory, and a manager reads its files while it is being constructed, so
 * files have to be in place before manager() is called.
 */
#include "browserdata/bookmarks/BookmarkFile.h"
#include "browserdata/bookmarks/BookmarkManager.h"
#include "browserdata/bookmarks/IBookmarkObserver.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/VqFileUtil.h"
#include "platform/ui/Application.h"
#include "platform/ui/NotificationCenter.h"
#include "tests/browserdata/BrowserDataTest.h"

#include <QFile>
#include <QStringList>

using namespace browserdatatest;

namespace {

// The first line of a saved file. Loading takes an empty line here to mean that there are no
// records at all.
const QByteArray kHeader("[Bookmark ver=1.0]\r\n");
// The root's own record in the same three-line shape as rec(): id 0, parent -1, type 0, then an
// empty title and an empty address. Saved files carry it, but loading does not depend on it, as
// most of the loading cases leave it out.
const QByteArray kRoot("0;-1;0\r\n\r\n\r\n");

// One record as the file table lays it out.
QByteArray rec(const char* numbers, const char* title, const char* url = "")
{
    // The numbers are id;parent;type. A record is exactly three lines, so the empty default
    // address still adds its own line end; without it the next record's numbers would be read as
    // this record's address.
    return QByteArray(numbers) + "\r\n" + title + "\r\n" + url + "\r\n";
}

// "title" for a bookmark, "title/" for a folder (its children in braces),
// "title?type" for anything else.
QString describe(const BookmarkItem& folder)
{
    // Children are listed in their stored order, so a comparison checks order as well as nesting.
    // A folder F1 holding a folder F1a with x, followed by y, comes out as "F1/{F1a/{x},y}".
    QStringList parts;
    for (const auto& child : folder.children()) {
        QString part = child->title();
        if (child->type() == BookmarkItem::Folder)
            part += QLatin1Char('/');
        else if (child->type() != BookmarkItem::Bookmark)
            part += QStringLiteral("?%1").arg(child->type());
        // Braces appear only when there are children: an empty folder is "F/". The slash depends
        // on the type alone, so a bookmark that had children but kept its type would show as
        // "B{c}" and not "B/{c}".
        if (child->childCount())
            part += QLatin1Char('{') + describe(*child) + QLatin1Char('}');
        parts << part;
    }
    return parts.join(QLatin1Char(','));
}

// The node belongs to the caller until a successful add() takes it over. No check is made on the
// address here, which lets a case build a node that the manager then refuses.
std::unique_ptr<BookmarkItem> bookmark(const char* title, const char* url)
{
    auto node = std::make_unique<BookmarkItem>(BookmarkItem::Bookmark, nullptr, 0);
    node->setTitle(QString::fromUtf8(title));
    node->setUrl(QString::fromUtf8(url));
    return node;
}

std::unique_ptr<BookmarkItem> folder(const char* title)
{
    auto node = std::make_unique<BookmarkItem>(BookmarkItem::Folder, nullptr, 0);
    node->setTitle(QString::fromUtf8(title));
    return node;
}

class BookmarkModelTest : public BrowserDataTest {
protected:
    // The base class must run first: it sets the data root on which configurationDirectory()
    // depends. The directory is then created because cases write the user file straight into it.
    void SetUp() override
    {
        BrowserDataTest::SetUp();
        ASSERT_TRUE(createDirectory(configurationDirectory()));
    }
    // Both paths are joined without a separator, so they rely on the directory strings ending in
    // one.
    QString userFile() const { return configurationDirectory() + QStringLiteral("bookmarks.ini"); }
    QString defaultFile() const { return ResourceConfig::instance().directory(QStringLiteral("setting")) + QStringLiteral("defbookmarks.ini"); }
    // Each call builds a new manager, which loads the files as they are at that moment. A second
    // manager in the same case therefore shows what really reached the disk.
    std::unique_ptr<BookmarkManager> manager() { return std::make_unique<BookmarkManager>(userFile(), defaultFile()); }

    // Adds and answers the node, which the manager now owns.
    static BookmarkItem* add(BookmarkManager& m, std::unique_ptr<BookmarkItem> node, BookmarkItem* into)
    {
        // The pointer is taken before the call because a successful add() moves the node out of
        // this unique_ptr.
        BookmarkItem* raw = node.get();
        EXPECT_TRUE(m.add(node, into));
        return raw;
    }
};

// Each row is a complete set of records and the tree that loading must make of it. Damaged input
// is not an error: load() still succeeds, and the tree holds whatever could be read or placed.
TEST_F(BookmarkModelTest, LoadingPlacesRecordsByIdAndParent)
{
    struct Case {
        const char* what;
        QByteArray records;
        const char* tree;
    };
    // Two kinds of damage behave differently. A record with a bad id or parent is dropped or moved
    // to the root and reading goes on, while a malformed record ends the reading and keeps what
    // came before it. In the loop case records 2 and 3 name each other as parent, so both go under
    // the root, yet record 4 stays inside 2, giving "A/{inA},B/,self".
    const Case cases[] = {
        {"ids 3, 1, 2 load ascending", rec("3;0;2", "three", "http://3.com") + rec("1;0;2", "one", "http://1.com") + rec("2;0;2", "two", "http://2.com"),
         "one,two,three"},
        {"folders first, each in id order", rec("4;0;2", "b4") + rec("3;0;1", "F3") + rec("1;0;2", "b1") + rec("2;0;1", "F2"), "F2/,F3/,b1,b4"},
        {"a parent naming a bookmark makes it a folder", rec("1;0;2", "B", "http://b.com") + rec("2;1;2", "c", "http://c.com"), "B/{c}"},
        {"unknown and negative parents mean the root", rec("1;9;2", "lost") + rec("2;-5;2", "neg") + rec("3;0;1", "F"), "F/,lost,neg"},
        {"the first record of an id wins", rec("1;0;2", "first") + rec("1;0;2", "second"), "first"},
        {"type 7 is a bookmark, type 3 kept", rec("1;0;7", "seven") + rec("2;0;3", "three"), "seven,three?3"},
        {"id 0 and negative ids are dropped", kRoot + rec("0;0;2", "zero") + rec("-3;0;2", "negative") + rec("1;0;2", "one"), "one"},
        {"an empty piece ends the reading", rec("1;0;2", "one") + rec("2;;2", "two") + rec("3;0;2", "three"), "one"},
        {"a line without ';' ends the reading", rec("1;0;2", "one") + rec("2", "two"), "one"},
        {"self-parent and loops go under the root", rec("1;1;2", "self") + rec("2;3;1", "A") + rec("3;2;1", "B") + rec("4;2;2", "inA"),
         "A/{inA},B/,self"},
        {"a missing line ends the reading", rec("1;0;2", "one") + "2;0;2\r\ntwo\r\n", "one"},
        {"an empty line ends the reading", rec("1;0;2", "one") + "\n" + rec("2;0;2", "two"), "one"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeBytes(userFile(), kHeader + c.records));
        // A new model for each row keeps one row's tree out of the next. A failed load ends the
        // test, whereas a wrong tree is reported and the remaining rows still run.
        BookmarkModel model(userFile());
        ASSERT_TRUE(model.load()) << c.what;
        ASSERT_TRUE(model.root()) << c.what;
        EXPECT_EQ(describe(*model.root()), QString::fromLatin1(c.tree)) << c.what;
    }
}

TEST_F(BookmarkModelTest, LoadingKeepsUrlsAndTitlesAndReadsEveryRecord)
{
    QByteArray file = kHeader + kRoot;
    // The temporary strings behind qPrintable() live until the end of this whole statement, by
    // which time rec() has copied their bytes.
    for (int i = 1; i <= 3000; ++i)
        file += rec(qPrintable(QStringLiteral("%1;0;2").arg(i)), qPrintable(QStringLiteral("t%1").arg(i)),
                    qPrintable(QStringLiteral("http://s%1.com/").arg(i)));
    ASSERT_TRUE(writeBytes(userFile(), file));
    BookmarkModel model(userFile());
    ASSERT_TRUE(model.load());
    ASSERT_EQ(model.root()->childCount(), 3000);
    // Children count from 0 and ids from 1, so index 2999 holds the record with id 3000.
    EXPECT_EQ(model.root()->childAt(2999)->title(), "t3000");
    EXPECT_EQ(model.root()->childAt(2999)->url(), "http://s3000.com/");
    EXPECT_EQ(model.root()->childAt(0)->parent(), model.root());

    // The same model is loaded a second time, so a count of 0 also shows that loading replaces the
    // old 3000 children instead of adding to them.
    ASSERT_TRUE(writeBytes(userFile(), "\n" + kRoot + rec("1;0;2", "one")));
    ASSERT_TRUE(model.load());
    EXPECT_EQ(model.root()->childCount(), 0) << "an empty first line means no records";
}

TEST_F(BookmarkModelTest, AMissingFileGivesAnEmptyRootAndCreatesNothing)
{
    // This case writes no default file either, so there is nothing to copy and the manager has to
    // start with a bare root.
    auto m = manager();
    ASSERT_TRUE(m->root());
    EXPECT_EQ(m->root()->childCount(), 0);
    EXPECT_FALSE(exists(userFile()));
}

// Ids are given out afresh on saving, one block of siblings at a time, and the blocks inside a
// folder come before those of its next sibling. The root's children get 1 to 3 and F1's get 4 and
// 5; then x in F1a gets 6, and only after it z in F2 gets 7. Numbering level by level would have
// given z the 6.
TEST_F(BookmarkModelTest, SavingWritesTheTreeInBlocksNumberedFromOne)
{
    auto m = manager();
    BookmarkItem* root = m->root();
    // Additions run backwards because a new node goes in front of its own kind: F2 is added before
    // F1 so that F1 ends up first.
    add(*m, bookmark("B1", "http://b1.com"), root);
    BookmarkItem* f2 = add(*m, folder("F2"), root);
    BookmarkItem* f1 = add(*m, folder("F1"), root);
    add(*m, bookmark("y", "http://y.com"), f1);
    BookmarkItem* f1a = add(*m, folder("F1a"), f1);
    add(*m, bookmark("x", "http://x.com"), f1a);
    add(*m, bookmark("z", "http://z.com"), f2);
    ASSERT_TRUE(m->saveNow());
    const QByteArray expected = kHeader + kRoot + rec("1;0;1", "F1") + rec("2;0;1", "F2") + rec("3;0;2", "B1", "http://b1.com")
        + rec("4;1;1", "F1a") + rec("5;1;2", "y", "http://y.com") + rec("6;4;2", "x", "http://x.com") + rec("7;2;2", "z", "http://z.com");
    EXPECT_EQ(readBytes(userFile()), expected);
    // Saving also stores the new numbers in the live nodes: F1a is now 4 and its parent F1 is 1.
    EXPECT_EQ(f1a->id(), 4);
    EXPECT_EQ(f1a->parentId(), 1);

    BookmarkModel reloaded(userFile());
    ASSERT_TRUE(reloaded.load());
    EXPECT_EQ(describe(*reloaded.root()), "F1/{F1a/{x},y},F2/{z},B1");
    ASSERT_TRUE(reloaded.save());
    EXPECT_EQ(readBytes(userFile()), expected) << "save and load keep ids, tree and order";
}

// A new folder goes to the very front and a new bookmark directly behind the last folder, so
// folders stay together above the bookmarks. With "F1/,F2/,B1" in place, New lands before B1 and
// Top before F1.
TEST_F(BookmarkModelTest, AddingPlacesBookmarksBelowFoldersAndFoldersOnTop)
{
    auto m = manager();
    BookmarkItem* root = m->root();
    add(*m, bookmark("B1", "http://b1.com"), root);
    add(*m, folder("F2"), root);
    add(*m, folder("F1"), root);
    ASSERT_EQ(describe(*root), "F1/,F2/,B1");
    add(*m, bookmark("New", "http://new.com"), root);
    add(*m, folder("Top"), root);
    EXPECT_EQ(describe(*root), "Top/,F1/,F2/,New,B1");

    // Refusals leave the node with the caller.
    auto other = std::make_unique<BookmarkItem>(BookmarkItem::Root, nullptr, 0);
    EXPECT_FALSE(m->add(other, root));
    EXPECT_TRUE(other);
    // The file is read line by line, so a line break inside an address would shift all the lines
    // after it. The manager refuses such a node.
    auto broken = bookmark("Broken", "http://a.com/\r\nx");
    EXPECT_FALSE(m->add(broken, root)) << "an address holding a line break";
    EXPECT_TRUE(broken);
    EXPECT_FALSE(m->add(broken, nullptr));
    auto outer = folder("Outer");
    // A new folder has no children, so the expression yields the folder itself, and the next call
    // asks to put it inside itself.
    BookmarkItem* inner = outer->childCount() ? nullptr : outer.get();
    EXPECT_FALSE(m->add(outer, inner)) << "a folder into itself";
    EXPECT_TRUE(outer);

    // Unlike an address, a title with line breaks is accepted. The carriage return and the line
    // feed each become a space, hence the two spaces in the name searched for.
    add(*m, bookmark("Two\r\nlines", "http://two.com"), root);
    EXPECT_EQ(root->findBookmark(QStringLiteral("Two  lines"))->url(), "http://two.com");
    EXPECT_EQ(describe(*root), "Top/,F1/,F2/,Two  lines,New,B1");
}

TEST_F(BookmarkModelTest, RemovingAndFinding)
{
    auto m = manager();
    BookmarkItem* root = m->root();
    BookmarkItem* f = add(*m, folder("F"), root);
    add(*m, bookmark("in", "http://in.com"), f);
    // The second "same" is placed above the first, so the children are F at 0, last at 1 and first
    // at 2. That is why a search from the end answers first while findBookmark() answers last.
    BookmarkItem* first = add(*m, bookmark("same", "http://1.com"), root);
    BookmarkItem* last = add(*m, bookmark("same", "http://2.com"), root);
    EXPECT_EQ(m->findBookmarkFromEnd(root, QStringLiteral("same")), first) << "the last child of that title";
    EXPECT_EQ(root->findBookmark(QStringLiteral("same")), last);
    EXPECT_EQ(m->findBookmarkFromEnd(root, QString()), nullptr);
    // The result grades the match: 2 when title and address both fit, 1 when just the title does,
    // 0 for no match. The folder's title gives 0 here.
    EXPECT_EQ(root->matchBookmark(QStringLiteral("same"), QStringLiteral("http://1.com")), 2);
    EXPECT_EQ(root->matchBookmark(QStringLiteral("same"), QStringLiteral("http://3.com")), 1);
    EXPECT_EQ(root->matchBookmark(QStringLiteral("F"), QString()), 0);
    EXPECT_TRUE(root->hasFolder(QStringLiteral("F")));
    EXPECT_EQ(root->lastFolderIndex(), 0);

    EXPECT_FALSE(m->model().removeItem(root)) << "the root stays";
    // Removing the root changes nothing, and clear() further down empties the root without
    // replacing it, so the pointer taken at the start stays valid throughout.
    m->remove(root);
    ASSERT_TRUE(m->root());
    m->remove(f);
    EXPECT_EQ(describe(*root), "same,same");
    m->clear();
    EXPECT_EQ(root->childCount(), 0);
}

TEST_F(BookmarkModelTest, ObserversHearAdditionsRemovalsAndClears)
{
    // Names and codes go into one list so that their order relative to each other is checked too.
    // The bookmark added after removeObserver() must leave no trace in it.
    struct Recorder : IBookmarkObserver {
        QStringList heard;
        void bookmarkRemoved() override { heard << "removed"; }
        void bookmarkAdded(BookmarkItem* node, BookmarkItem*) override { heard << "added " + node->title(); }
        void bookmarksChanged(int code) override { heard << QString::number(code); }
    } recorder;
    auto m = manager();
    m->addObserver(&recorder);
    BookmarkItem* b = add(*m, bookmark("b", "http://b.com"), m->root());
    m->remove(b);
    m->clear();
    m->removeObserver(&recorder);
    add(*m, bookmark("c", "http://c.com"), m->root());
    EXPECT_EQ(recorder.heard, QStringList({"added b", "2", "removed", "0", "4"}));
}

TEST_F(BookmarkModelTest, ABurstOfChangesIsSavedOnceHalfASecondAfterTheLast)
{
    auto m = manager();
    add(*m, bookmark("a", "http://a.com"), m->root());
    // The second change restarts the wait. It comes at 0.3 s, so the save is due at 0.8 s: at 0.79
    // s the first change is already more than half a second old and still nothing may be on disk.
    advance(0.3);
    add(*m, bookmark("b", "http://b.com"), m->root());
    advance(0.49);
    EXPECT_FALSE(exists(userFile()));
    advance(0.01);
    EXPECT_EQ(readBytes(userFile()), kHeader + kRoot + rec("1;0;2", "b", "http://b.com") + rec("2;0;2", "a", "http://a.com"));
    // With the file deleted, a second save would show itself by creating it again. The flush()
    // below likewise has to succeed without writing.
    ASSERT_TRUE(QFile::remove(userFile()));
    advance(5);
    EXPECT_FALSE(exists(userFile())) << "one save for the burst";
    EXPECT_TRUE(m->flush()) << "nothing left to write";
    EXPECT_FALSE(exists(userFile()));
}

TEST_F(BookmarkModelTest, APendingChangeIsWrittenAtTerminationAndByFlush)
{
    auto m = manager();
    add(*m, bookmark("a", "http://a.com"), m->root());
    // The file is read straight after the post, without moving the clock, so the save has to
    // happen while the notification is being delivered.
    ui::NotificationCenter::defaultCenter().post(QString::fromLatin1(ui::ApplicationWillTerminateNotification));
    EXPECT_EQ(readBytes(userFile()), kHeader + kRoot + rec("1;0;2", "a", "http://a.com"));

    // Editing a node directly bypasses the manager, so the save is requested by hand. flush() then
    // writes it without waiting out the 0.5 s.
    m->root()->childAt(0)->setTitle(QStringLiteral("edited"));
    m->scheduleSave(0.5);
    EXPECT_TRUE(m->flush());
    EXPECT_EQ(readBytes(userFile()), kHeader + kRoot + rec("1;0;2", "edited", "http://a.com"));
}

TEST_F(BookmarkModelTest, AFailedSaveKeepsTheOldFileAndTheTree)
{
    auto m = manager();
    add(*m, bookmark("a", "http://a.com"), m->root());
    ASSERT_TRUE(m->saveNow());
    const QByteArray old = readBytes(userFile());
    add(*m, bookmark("a much longer title than the file can take", "http://b.com/long/address"), m->root());
    {
        // The limit leaves room for the old contents and 8 bytes more, too little for the second
        // record, so the write fails partway. It applies to this block alone; the flush() after it
        // has to succeed.
        FileSizeLimit full(old.size() + 8);
        EXPECT_FALSE(m->saveNow());
        EXPECT_FALSE(m->flush());
    }
    EXPECT_EQ(readBytes(userFile()), old);
    EXPECT_EQ(m->root()->childCount(), 2);
    // The unsaved mark must survive the failure, because flush() writes nothing when no change is
    // pending.
    EXPECT_TRUE(m->model().hasUnsavedChanges());
    EXPECT_TRUE(m->flush()) << "the change is written by the next save";
    EXPECT_EQ(m->root()->childCount(), 2);
    BookmarkModel reloaded(userFile());
    ASSERT_TRUE(reloaded.load());
    EXPECT_EQ(reloaded.root()->childCount(), 2);
}

TEST_F(BookmarkModelTest, TheDefaultFileIsCopiedWhenTheUserHasNoneAndNeverWritten)
{
    const QByteArray defaults = kHeader + kRoot + rec("1;0;1", "Brisenda") + rec("2;1;2", "Start", "ext:lp:lp_navi");
    ASSERT_TRUE(writeBytes(defaultFile(), defaults));
    {
        // Constructing the manager is what makes the copy, byte for byte, before anything is
        // saved. The later change goes to the copy, and the default file is compared again
        // afterwards.
        auto m = manager();
        EXPECT_EQ(readBytes(userFile()), defaults);
        EXPECT_EQ(describe(*m->root()), "Brisenda/{Start}");
        add(*m, bookmark("mine", "http://mine.com"), m->root());
        ASSERT_TRUE(m->saveNow());
    }
    EXPECT_EQ(readBytes(defaultFile()), defaults);
    auto again = manager();
    EXPECT_EQ(describe(*again->root()), "Brisenda/{Start},mine") << "an existing user file is not replaced";
    EXPECT_EQ(BookmarkManager::userBookmarkPath(), userFile());
    EXPECT_EQ(BookmarkManager::defaultBookmarkPath(), defaultFile());
}

TEST_F(BookmarkModelTest, TheShippedDefaultsHoldAFolderOfLocalPages)
{
    // Reads the file from the source tree, not from the temporary data root. The model is loaded
    // and never saved, so the real file is not changed.
    BookmarkModel model(QStringLiteral(BRISENDA_SOURCE_DIR "/res/Brisenda/setting/defbookmarks.ini"));
    ASSERT_TRUE(model.load());
    ASSERT_EQ(model.root()->childCount(), 1);
    const BookmarkItem* shipped = model.root()->childAt(0);
    ASSERT_EQ(shipped->type(), BookmarkItem::Folder);
    ASSERT_EQ(shipped->childCount(), 2);
    for (const auto& page : shipped->children())
        EXPECT_TRUE(page->url().startsWith(QLatin1String("ext:lp:"))) << qPrintable(page->url());
}

} // namespace
