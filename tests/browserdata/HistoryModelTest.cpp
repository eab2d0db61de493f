/*
 * Drives a HistoryModel against real files and compares both its lists and the exact bytes on
 * disk. A test seeds files or starts with none, opens a model, adds visits and reads the files
 * back; opening another model stands for a restart. General visits collect in the journal, oldest
 * first, until the twentieth writes the whole list, newest first, to the main file and empties the
 * journal. Read-mode entries have a file of their own. Times come from a test clock, so records
 * can be written out as constants.
 */
#include "browserdata/history/HistoryModel.h"
#include "foundation/files/WholeFileWriter.h"
#include "tests/browserdata/BrowserDataTest.h"

#include <QStringList>
#include <vector>

using namespace browserdatatest;

namespace {

// Compared byte for byte with what the model writes and put in front of seeded files, so it must
// match the model's own header exactly, spelling and CR LF included.
const QByteArray kHeader("[Hisotry ver=1.0]\r\n");

// One record as the file table lays it out: name, url, count ";" time.
QByteArray rec(const char* name, const char* url, const char* countAndTime)
{
    // The third line is passed ready-made, so a test can also seed a malformed one, such as "7"
    // without a ';'.
    return QByteArray(name) + "\r\n" + url + "\r\n" + countAndTime + "\r\n";
}

QString site(int i) { return QStringLiteral("http://s%1.com/").arg(i); }

// Holds the writes handed over until a file is settled, then writes that
// file's in order.
class HeldWrites : public IHistoryWriteBehind {
public:
    // Nothing reaches the disk here. A path may be queued several times, as a journal change hands
    // over the whole file again, and keeping the order lets the newest contents land last.
    void write(const QString& path, QByteArray bytes) override { held.push_back({ path, std::move(bytes) }); }
    void settle(const QString& path) override
    {
        // erase() returns the next element, so the iterator is advanced only when nothing was
        // removed. With journal, read-mode, journal queued, settling the journal writes the first
        // and third and leaves the second.
        for (auto it = held.begin(); it != held.end();) {
            if (it->first == path) {
                writeWholeFile(it->first, it->second);
                it = held.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::vector<std::pair<QString, QByteArray>> held;
};

class HistoryModelTest : public BrowserDataTest {
protected:
    QString mainFile() const { return configFile("history"); }
    QString journal() const { return configFile("recent_history"); }
    QString readMode() const { return configFile("readmode_history"); }
    QString inputUrl() const { return configFile("inputurl"); }

    std::unique_ptr<HistoryModel> open()
    {
        // The handle is local, so the model is moved out of it. No write-behind is passed, which
        // is why tests can read a file right after the call that changed it. A failed create is
        // only recorded, as EXPECT does not leave the function.
        HistoryManager handle;
        EXPECT_TRUE(HistoryModel::create(handle));
        return std::move(handle.model);
    }
    static QStringList urls(const HistoryList& list)
    {
        QStringList out;
        for (const auto& record : list)
            out << record->url;
        return out;
    }
};

TEST_F(HistoryModelTest, OneVisitGoesToTheJournalInTheFileFormat)
{
    // Set before the visit, whose record takes its time from this clock. A double near 1.7e9 has
    // steps of about 2.4e-7, so 1700000000.123 is held as 1700000000.1229999065..., and the
    // expected text spells out that exact value.
    platform::Clock::useTestClock(1000.0, 1700000000.123);
    auto model = open();
    EXPECT_FALSE(exists(journal())) << "loading creates no file";
    ASSERT_TRUE(model->addHistory(QStringLiteral("Name"), QStringLiteral("http://a.com/")));
    EXPECT_EQ(readBytes(journal()), kHeader + rec("Name", "http://a.com/", "1;1700000000.1229999065399169921875"));
    EXPECT_FALSE(exists(mainFile()));
    EXPECT_EQ(model->journalCount(), 1);
}

TEST_F(HistoryModelTest, EveryTwentiethVisitRewritesTheMainFileAndEmptiesTheJournal)
{
    auto model = open();
    QByteArray expectedJournal = kHeader;
    for (int i = 1; i <= 19; ++i) {
        advance(1);
        ASSERT_TRUE(model->addHistory(QStringLiteral("T%1").arg(i), site(i)));
        expectedJournal += rec(qPrintable(QStringLiteral("T%1").arg(i)), qPrintable(site(i)),
                               qPrintable(QStringLiteral("1;%1").arg(1700000000 + i)));
    }
    EXPECT_EQ(readBytes(journal()), expectedJournal) << "one header, visits oldest first";
    EXPECT_FALSE(exists(mainFile()));
    EXPECT_EQ(model->journalCount(), 19);

    advance(1);
    // The 20th visit repeats s3: the main file lists it first with count 2.
    ASSERT_TRUE(model->addHistory(QStringLiteral("Again"), site(3)));
    // Twenty visits give nineteen records: s3 gets the new title, the time 1700000020 and count 1
    // + 1 = 2, and the loop skips its old record. The others follow from 19 down to 1, the reverse
    // of the journal's order.
    QByteArray expectedMain = kHeader + rec("Again", "http://s3.com/", "2;1700000020");
    for (int i = 19; i >= 1; --i) {
        if (i != 3)
            expectedMain += rec(qPrintable(QStringLiteral("T%1").arg(i)), qPrintable(site(i)),
                                qPrintable(QStringLiteral("1;%1").arg(1700000000 + i)));
    }
    EXPECT_EQ(readBytes(mainFile()), expectedMain);
    // The journal is cut to zero bytes, header included, but not removed. The next visit therefore
    // has to write the header again before its record.
    EXPECT_EQ(readBytes(journal()), QByteArray());
    EXPECT_TRUE(exists(journal()));
    EXPECT_EQ(model->journalCount(), 0);

    advance(1);
    ASSERT_TRUE(model->addHistory(QStringLiteral("Next"), QStringLiteral("http://n.com")));
    EXPECT_EQ(readBytes(journal()), kHeader + rec("Next", "http://n.com", "1;1700000021"));
    EXPECT_EQ(readBytes(mainFile()), expectedMain);
}

TEST_F(HistoryModelTest, RestartMergesTheJournalIntoTheMainFile)
{
    // A is in both files. The journal's title and time win, and its count of 3 is also the main
    // file's 2 plus one; the two are not added up to 5. C comes from the journal alone, B from the
    // main file alone, and the latest stands first.
    ASSERT_TRUE(writeBytes(mainFile(), kHeader + rec("A", "http://a.com", "2;1699990000") + rec("B", "http://b.com", "5;1699980000")));
    ASSERT_TRUE(writeBytes(journal(), kHeader + rec("A2", "http://a.com", "3;1699995000.5") + rec("C", "http://c.com", "1;1699996000")));
    ASSERT_TRUE(writeBytes(readMode(), kHeader + rec("R", "http://r.com/2", "1;1699997000")));
    auto model = open();
    const HistoryList& general = model->generalItems();
    ASSERT_EQ(urls(general), QStringList({"http://c.com", "http://a.com", "http://b.com"}));
    EXPECT_EQ(general[0]->count, 1);
    EXPECT_EQ(general[1]->count, 3) << "a journal visit counts one more than the main file";
    EXPECT_EQ(general[1]->name, "A2");
    EXPECT_EQ(general[1]->time, 1699995000.5);
    EXPECT_EQ(general[2]->count, 5);
    // Loaded journal records count as pending again, so a restart does not begin from zero.
    EXPECT_EQ(model->journalCount(), 2);
    EXPECT_EQ(urls(model->readModeItems()), QStringList({"http://r.com/2"}));

    // The next visit keeps the loaded journal visits in the journal.
    ASSERT_TRUE(model->addHistory(QStringLiteral("D"), QStringLiteral("http://d.com")));
    EXPECT_EQ(readBytes(journal()), kHeader + rec("A2", "http://a.com", "3;1699995000.5") + rec("C", "http://c.com", "1;1699996000")
                                        + rec("D", "http://d.com", "1;1700000000"));
}

TEST_F(HistoryModelTest, JournalAndReadModeFileLoadWithoutAMainFile)
{
    // The same address twice in the journal makes one entry, and the later record with count 2
    // decides.
    ASSERT_TRUE(writeBytes(journal(), kHeader + rec("A", "http://a.com", "1;1699995000") + rec("A", "http://a.com", "2;1699996000")));
    ASSERT_TRUE(writeBytes(readMode(), kHeader + rec("R", "http://r.com/2", "1;1699997000")));
    auto model = open();
    ASSERT_EQ(urls(model->generalItems()), QStringList({"http://a.com"}));
    EXPECT_EQ(model->generalItems()[0]->count, 2);
    EXPECT_EQ(urls(model->readModeItems()), QStringList({"http://r.com/2"}));
    EXPECT_FALSE(exists(mainFile()));
}

TEST_F(HistoryModelTest, LoadingStopsAtMalformedRecordsAndDropsAddressesWithoutADot)
{
    struct Case {
        const char* what;
        QByteArray file;
        QStringList urls;
        std::vector<int> counts;
    };
    // Dropping and stopping differ: the record without a dot is skipped and B after it still
    // loads, while the third line "7" loses its own record and C as well. Records read before the
    // stop are kept. A count that is negative or not a number does not stop the load; -4 and x
    // both become 0.
    const Case cases[] = {
        {"a url without a dot is dropped", kHeader + rec("A", "http://a.com", "1;1") + rec("L", "localhost", "1;1") + rec("B", "http://b.com", "1;1"),
         {"http://a.com", "http://b.com"}, {1, 1}},
        {"a third line without ';' ends the file", kHeader + rec("A", "http://a.com", "1;1") + rec("B", "http://b.com", "7") + rec("C", "http://c.com", "1;1"),
         {"http://a.com"}, {1}},
        {"a negative count reads 0, text 0", kHeader + rec("A", "http://a.com", "-4;1") + rec("B", "http://b.com", "x;1"),
         {"http://a.com", "http://b.com"}, {0, 0}},
        {"an empty first line means no records", "\n" + rec("A", "http://a.com", "1;1"), {}, {}},
        {"a missing line ends the file", kHeader + rec("A", "http://a.com", "1;1") + "B\r\nhttp://b.com\r\n", {"http://a.com"}, {1}},
        {"an empty line ends the file", kHeader + rec("A", "http://a.com", "1;1") + "\n" + rec("B", "http://b.com", "1;1"), {"http://a.com"}, {1}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeBytes(mainFile(), c.file));
        auto model = open();
        EXPECT_EQ(urls(model->generalItems()), c.urls) << c.what;
        std::vector<int> counts;
        for (const auto& record : model->generalItems())
            counts.push_back(record->count);
        EXPECT_EQ(counts, c.counts) << c.what;
    }
}

TEST_F(HistoryModelTest, WhichVisitsAreRecorded)
{
    struct Case {
        QString name;
        QString url;
        bool recorded;
    };
    // The two special prefixes count only at the start of the address, whatever their case; the
    // same letters further in are recorded. A CR or LF in the address is refused because a record
    // is three lines, and a break inside one would shift the lines after it.
    const Case cases[] = {
        {"T", "ext:lp:lp_navi", false},
        {"T", "EXT:startpage", false},
        {"T", "ZudUzeruv#a.com", false},
        {"T", "zUDuZERUV#a.com", false},
        {"T", "http://a.com/?q=ext:x", true},
        {"T", "http://b.com/#ZudUzeruv#", true},
        {"", "http://c.com/", false},
        {"T", "", false},
        {"T", "http://d.com/\r\nx", false},
        {"T", "http://e.com/\n", false},
    };
    for (const Case& c : cases) {
        auto model = open();
        EXPECT_EQ(model->addHistory(c.name, c.url), c.recorded) << qPrintable(c.url);
        EXPECT_EQ(model->generalItems().size(), c.recorded ? 1u : 0u) << qPrintable(c.url);
        // Without this the next case would load the recorded visit from the journal and start with
        // one entry.
        ASSERT_TRUE(model->clear());
    }
}

TEST_F(HistoryModelTest, RepeatsMergeAndLineBreaksInTitlesBecomeSpaces)
{
    auto model = open();
    ASSERT_TRUE(model->addHistory(QStringLiteral("Old"), QStringLiteral("http://a.com")));
    ASSERT_TRUE(model->addHistory(QStringLiteral("Slash"), QStringLiteral("http://a.com/")));
    ASSERT_TRUE(model->addHistory(QStringLiteral("B"), QStringLiteral("http://b.com")));
    advance(5);
    // CR and LF each become one space, hence the two spaces in the stored title. The repeat takes
    // the new title and time, counts 1 + 1 = 2 and moves to the front. The address with the slash
    // is another entry and stays as it was.
    ASSERT_TRUE(model->addHistory(QStringLiteral("New\r\nTitle"), QStringLiteral("http://a.com")));
    const HistoryList& general = model->generalItems();
    ASSERT_EQ(urls(general), QStringList({"http://a.com", "http://b.com", "http://a.com/"}));
    EXPECT_EQ(general[0]->count, 2);
    EXPECT_EQ(general[0]->name, "New  Title");
    EXPECT_EQ(general[0]->time, kWallStart + 5);
    // The journal logs visits, not entries: both visits to the first address stay as separate
    // records, with counts 1 and 2.
    EXPECT_EQ(readBytes(journal()), kHeader + rec("Old", "http://a.com", "1;1700000000") + rec("Slash", "http://a.com/", "1;1700000000")
                                        + rec("B", "http://b.com", "1;1700000000") + rec("New  Title", "http://a.com", "2;1700000005"));
}

TEST_F(HistoryModelTest, TheListKeeps99AfterAnInsertionAndAHundredLoaded)
{
    {
        auto model = open();
        for (int i = 1; i <= 100; ++i)
            model->addHistory(QStringLiteral("T"), site(i));
        ASSERT_EQ(model->generalItems().size(), 99u);
        EXPECT_EQ(model->generalItems().front()->url, site(100));
        EXPECT_EQ(model->generalItems().back()->url, site(2)) << "the oldest went";
    }
    QByteArray file = kHeader;
    // One record more than a load takes, so site 101 at the end of the file is not read.
    for (int i = 1; i <= 101; ++i)
        file += rec("T", qPrintable(site(i)), "1;1");
    ASSERT_TRUE(writeBytes(mainFile(), file));
    ASSERT_TRUE(writeBytes(journal(), QByteArray()));
    auto model = open();
    ASSERT_EQ(model->generalItems().size(), 100u) << "a load reads 100 records";
    model->addHistory(QStringLiteral("T"), QStringLiteral("http://new.com"));
    // This insertion drops a single entry: site 100 goes as the new one comes in, so the size
    // stays at 100 instead of falling to 99.
    EXPECT_EQ(model->generalItems().size(), 100u);
    EXPECT_EQ(model->generalItems().back()->url, site(99));
}

TEST_F(HistoryModelTest, DayClassesFollowTheUtcPlus8DayBoundary)
{
    const double midnight = 1699977600;  // 2023-11-15 00:00 at UTC+8
    struct Case {
        const char* what;
        double now;
        double time;
        int dayClass;
    };
    // The class follows the calendar day, not the hours passed: 30 hours before 10:00 is 04:00 on
    // the day before, class 1, while 30 hours before 03:00 is 21:00 two days back, class 2.
    const Case cases[] = {
        {"30 h before 10:00 is yesterday", midnight + 10 * 3600, midnight + 10 * 3600 - 30 * 3600, 1},
        {"30 h before 03:00 is earlier", midnight + 3 * 3600, midnight + 3 * 3600 - 30 * 3600, 2},
        {"an hour ago after midnight is today", midnight + 2 * 3600, midnight + 3600, 0},
        {"just before midnight is yesterday", midnight + 60, midnight - 60, 1},
        {"three days ago", midnight + 3600, midnight - 3 * 86400, 2},
        {"a future time stays 0", midnight + 3600, midnight + 5 * 86400, 0},
    };
    for (const Case& c : cases) {
        platform::Clock::useTestClock(1000.0, c.now);
        // Format 'f' without decimals writes the seconds in full; the default would shorten them
        // to an exponent form such as 1.69998e+09.
        ASSERT_TRUE(writeBytes(mainFile(), kHeader + rec("T", "http://a.com", qPrintable("1;" + QByteArray::number(c.time, 'f', 0)))));
        auto model = open();
        ASSERT_EQ(model->generalItems().size(), 1u);
        EXPECT_EQ(model->generalItems()[0]->timeType, c.dayClass) << c.what;
    }
}

TEST_F(HistoryModelTest, ReadModeEntriesAreAddedReplacedOrLeft)
{
    auto model = open();
    const QString page1 = QStringLiteral("http://r.com/1"), page2 = QStringLiteral("http://r.com/2");
    EXPECT_FALSE(model->addReadModeHistory(QStringLiteral("Same"), page1, page1)) << "url equal to the old url";
    // The third argument is the page read before this one. It is not listed yet, so an entry is
    // added instead of one being replaced.
    ASSERT_TRUE(model->addReadModeHistory(QStringLiteral("Story"), page1, QStringLiteral("http://r.com/0")));
    advance(1);
    ASSERT_TRUE(model->addReadModeHistory(QStringLiteral("Other"), QStringLiteral("http://o.com/1"), QStringLiteral("http://o.com/0")));
    const QByteArray twoEntries = kHeader + rec("Other", "http://o.com/1", "1;1700000001") + rec("Story", "http://r.com/1", "1;1700000000");
    EXPECT_EQ(readBytes(readMode()), twoEntries) << "newest first, one header";

    advance(1);
    // Page 1 is already listed with this title and the old address is not, so nothing changes. The
    // clock has moved on, so an updated entry would show as a new time in the bytes.
    EXPECT_FALSE(model->addReadModeHistory(QStringLiteral("Story"), page1, QStringLiteral("http://r.com/x")));
    EXPECT_EQ(readBytes(readMode()), twoEntries);

    // Reading on from page 1 to page 2 replaces the entry and moves it first.
    ASSERT_TRUE(model->addReadModeHistory(QStringLiteral("Story"), page2, page1));
    EXPECT_EQ(urls(model->readModeItems()), QStringList({page2, "http://o.com/1"}));
    EXPECT_EQ(readBytes(readMode()), kHeader + rec("Story", "http://r.com/2", "1;1700000002") + rec("Other", "http://o.com/1", "1;1700000001"));
    EXPECT_TRUE(model->generalItems().empty());

    auto reloaded = open();
    EXPECT_EQ(urls(reloaded->readModeItems()), QStringList({page2, "http://o.com/1"})) << "restarts keep the order";
}

TEST_F(HistoryModelTest, ClearLeavesTheHeaderAndTwoEmptyFiles)
{
    auto model = open();
    model->addHistory(QStringLiteral("A"), QStringLiteral("http://a.com"));
    model->addReadModeHistory(QStringLiteral("R"), QStringLiteral("http://r.com/2"), QStringLiteral("http://r.com/1"));
    ASSERT_TRUE(model->clear());
    EXPECT_TRUE(model->generalItems().empty());
    EXPECT_TRUE(model->readModeItems().empty());
    EXPECT_EQ(model->journalCount(), 0);
    // The main file alone keeps a header. For the other two, exists() tells an emptied file from a
    // removed one.
    EXPECT_EQ(readBytes(mainFile()), kHeader);
    EXPECT_TRUE(exists(journal()));
    EXPECT_EQ(readBytes(journal()), QByteArray());
    EXPECT_TRUE(exists(readMode()));
    EXPECT_EQ(readBytes(readMode()), QByteArray());
}

TEST_F(HistoryModelTest, AFailedWriteKeepsTheOldFileAndTheNextVisitWritesAgain)
{
    auto model = open();
    ASSERT_TRUE(model->addHistory(QStringLiteral("A"), QStringLiteral("http://a.com")));
    const QByteArray oneVisit = readBytes(journal());
    {
        // One visit fills 50 bytes, 19 for the header and 31 for the record, so the limit is 54.
        // The journal with B would need 81. A read-mode file titled just R would fit with 52; the
        // long title brings it to 75 and makes that write fail too.
        FileSizeLimit full(oneVisit.size() + 4);
        EXPECT_FALSE(model->addHistory(QStringLiteral("B"), QStringLiteral("http://b.com")));
        EXPECT_FALSE(model->addReadModeHistory(QStringLiteral("A longer read-mode title"), QStringLiteral("http://r.com/2"), QStringLiteral("http://r.com/1")));
    }
    EXPECT_EQ(readBytes(journal()), oneVisit);
    EXPECT_FALSE(exists(readMode()));
    // A failed write is reported but not undone in memory, so the next journal write that succeeds
    // carries B as well.
    EXPECT_EQ(urls(model->generalItems()), QStringList({"http://b.com", "http://a.com"})) << "the list changed";
    EXPECT_EQ(model->readModeItems().size(), 1u);

    ASSERT_TRUE(model->addHistory(QStringLiteral("C"), QStringLiteral("http://c.com")));
    EXPECT_EQ(readBytes(journal()), kHeader + rec("A", "http://a.com", "1;1700000000") + rec("B", "http://b.com", "1;1700000000")
                                        + rec("C", "http://c.com", "1;1700000000"));

    // A failed compaction keeps the journal and is retried by the next visit.
    for (int i = 4; i <= 19; ++i)
        ASSERT_TRUE(model->addHistory(QStringLiteral("T"), site(i)));
    const QByteArray nineteen = readBytes(journal());
    {
        // A, B, C and sites 4 to 19 made nineteen visits, so this one triggers the compaction. The
        // limit has room for the header and one record, 19 + 34 = 53 bytes, but not for twenty.
        FileSizeLimit full(64);
        EXPECT_FALSE(model->addHistory(QStringLiteral("T"), site(20)));
    }
    EXPECT_FALSE(exists(mainFile()));
    EXPECT_EQ(readBytes(journal()), nineteen);
    // The twentieth visit counts although no file holds it yet. Because the count is not reset,
    // the following visit compacts at once.
    EXPECT_EQ(model->journalCount(), 20);
    ASSERT_TRUE(model->addHistory(QStringLiteral("T"), site(21)));
    EXPECT_EQ(model->journalCount(), 0);
    EXPECT_EQ(readBytes(journal()), QByteArray());
    EXPECT_TRUE(readBytes(mainFile()).startsWith(kHeader + rec("T", "http://s21.com/", "1;1700000000")));
}

TEST_F(HistoryModelTest, WritesHandedOverLandBeforeTheirFileIsReadOrCompacted)
{
    // Declared before the handles, so it is destroyed after the models that keep a pointer to it.
    HeldWrites writes;
    HistoryManager handle;
    ASSERT_TRUE(HistoryModel::create(handle, &writes));
    HistoryModel& model = *handle.model;
    ASSERT_TRUE(model.addHistory(QStringLiteral("A"), QStringLiteral("http://a.com/")));
    ASSERT_TRUE(model.addReadModeHistory(QStringLiteral("R"), QStringLiteral("http://r.com/2"), QStringLiteral("http://r.com/1")));
    EXPECT_FALSE(exists(journal())) << "the visit waits for the write-behind";
    EXPECT_FALSE(exists(readMode()));
    ASSERT_EQ(writes.held.size(), 2u);

    // A model made meanwhile reads what was handed over.
    HistoryManager second;
    // Creating a model settles the files it is about to read, so the held writes land first;
    // otherwise it would find no journal and no read-mode file.
    ASSERT_TRUE(HistoryModel::create(second, &writes));
    EXPECT_EQ(urls(second.model->generalItems()), QStringList({ "http://a.com/" }));
    EXPECT_EQ(urls(second.model->readModeItems()), QStringList({ "http://r.com/2" }));
    EXPECT_TRUE(writes.held.empty());

    // The 20th visit rewrites the main file at once and empties the journal
    // only after the journal's held rewrites.
    for (int i = 2; i <= 19; ++i)
        ASSERT_TRUE(model.addHistory(QStringLiteral("T"), site(i)));
    EXPECT_EQ(readBytes(journal()), kHeader + rec("A", "http://a.com/", "1;1700000000")) << "the later rewrites are held";
    // A held rewrite landing after the journal was emptied would bring back visits that the main
    // file already has. That is why the eighteen held rewrites have to be settled first.
    ASSERT_TRUE(model.addHistory(QStringLiteral("T"), site(20)));
    EXPECT_TRUE(writes.held.empty());
    EXPECT_EQ(readBytes(journal()), QByteArray());
    EXPECT_TRUE(readBytes(mainFile()).startsWith(kHeader + rec("T", "http://s20.com/", "1;1700000000")));
    EXPECT_EQ(model.journalCount(), 0);
}

TEST_F(HistoryModelTest, TypedAddressesAreReadUpToThirty)
{
    QByteArray file;
    for (int i = 1; i <= 35; ++i)
        file += QStringLiteral("typed%1.com\r\n").arg(i).toUtf8();
    // Three entries come first: a name, an empty one and second.com, which ends at its CR so that
    // tail is dropped. That leaves room for 27 of the 35 numbered lines, so index 29 holds
    // typed27.
    ASSERT_TRUE(writeBytes(inputUrl(), "first.com\r\n\r\nsecond.com\rtail\r\n" + file));
    auto model = open();
    ASSERT_EQ(model->inputUrls().size(), 30u);
    EXPECT_EQ(model->inputUrls()[0], "first.com");
    EXPECT_EQ(model->inputUrls()[1], "") << "a line holding only CR is an empty entry";
    EXPECT_EQ(model->inputUrls()[2], "second.com");
    EXPECT_EQ(model->inputUrls()[29], "typed27.com");

    ASSERT_TRUE(writeBytes(inputUrl(), "a.com\n\nb.com\n"));
    // This empty line ends with LF alone and stops the reading, unlike the CR LF line above. The
    // temporary model lives until the comparison is done.
    EXPECT_EQ(open()->inputUrls(), std::vector<QString>({"a.com"})) << "an empty line stops";
}

} // namespace
