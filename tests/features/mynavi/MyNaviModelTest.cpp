/*
 * Drives a model of ten slots and a ranked list of visited sites. A typical test writes a
 * configuration file by hand, builds a model on that folder on the engine thread, changes it, and
 * then checks the slots, the ranking or the saved bytes. Some build a second model on the same
 * folder to see what survives a restart. Time comes from a test clock, which decides when scores
 * decay and when a pending save is due.
 */
#include "features/mynavi/MyNaviModel.h"
#include "features/mynavi/NaviUrls.h"
#include "platform/core/Clock.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>

// The navigation model over a real folder: the slot mapping, the ranked
// list, visits, and "MyNaviConfig" against bytes written by hand.
namespace {

// Equal to the times in kHeader, so a file with that header is loaded without any decay. The decay
// test uses an earlier time instead.
const double kWall = 1700000000.0;

class MyNaviModelTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Clock::useTestClock(1000.0, kWall); }
    void TearDown() override { platform::Clock::useRealClock(); }
    // The closing slash matters, since file names are appended directly.
    QString folder() const { return QString::fromStdString(m_dir.path()) + QLatin1Char('/'); }
    QString path(const char* name) const { return folder() + QLatin1String(name); }
    void write(const char* name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A missing file reads as empty, so a comparison fails instead of the test stopping here.
    QByteArray read(const char* name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A file header and automatic slots, then the ranked records given.
    static QByteArray config(const QByteArray& header, const QByteArray& slotRecords, const QByteArray& ranked)
    {
        // A record is four lines: address, title, score in hundredths and type, where 0 is fixed,
        // 1 ranked and -1 automatic. Dividing the line breaks by 4 gives the slots already
        // supplied: one record makes the loop start at 1 and add nine automatic slots.
        QByteArray out = header + slotRecords;
        for (int i = slotRecords.count("\n") / 4; i < 10; ++i)
            out += "\n\n0\n-1\n";
        return out + ranked;
    }
    // Scores fall by one hundredth per entry, so the order is never a tie: 12 entries from 2000
    // run from 20.00 down to 19.89.
    static QByteArray rankedRecords(int count, int firstScore)
    {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += QStringLiteral("site%1.org\nSite %1\n%2\n1\n").arg(i).arg(firstScore - i).toUtf8();
        return out;
    }
    static QString shown(const MyNaviModel& model, int slot)
    {
        const MyNaviItem* item = model.itemAt(slot);
        return item ? item->url : QStringLiteral("-");
    }
    testsupport::TempDir m_dir;
};

// The first line is the version and the fourth the time of the last decay.
const QByteArray kHeader = "1\n0\n1700000000\n1700000000\n";

TEST_F(MyNaviModelTest, AutomaticSlotsShowTheRankedEntriesAroundFixedOnes)
{
    transtest::onEngineThread([this] {
        write("MyNaviConfig", config(kHeader, QByteArray(), rankedRecords(12, 2000)));
        MyNaviModel model(folder());
        ASSERT_EQ(model.ranked().size(), 12u);
        for (int s = 0; s < 10; ++s)
            EXPECT_EQ(shown(model, s), QStringLiteral("site%1.org").arg(s));
        // Locking moves the shown entry out of the ranked list and into the slot. The automatic
        // slots after it then skip one fixed slot, so slot 4 shows entry 3, which is still site4,
        // and nothing appears to move.
        model.lockItem(3);
        EXPECT_EQ(model.slot(3).type, int(MyNaviItem::Fixed));
        EXPECT_EQ(shown(model, 3), QLatin1String("site3.org"));
        EXPECT_EQ(model.ranked().size(), 11u);
        // Slots 4..9 show entries 3..8 of the shortened list.
        for (int s = 4; s < 10; ++s)
            EXPECT_EQ(shown(model, s), QStringLiteral("site%1.org").arg(s)) << s;
        EXPECT_EQ(shown(model, 10), QLatin1String("-"));
        model.unlockItem(3);
        EXPECT_EQ(model.slot(3).type, int(MyNaviItem::Automatic));
        EXPECT_EQ(model.ranked().size(), 12u);
    });
}

TEST_F(MyNaviModelTest, TheTwentySixthEntryGoesWithItsIcon)
{
    transtest::onEngineThread([this] {
        // Scores 1.10 down to 0.86.
        write("MyNaviConfig", config(kHeader, QByteArray(), rankedRecords(25, 110)));
        MyNaviModel model(folder());
        // A copy, because the entry itself is about to be dropped.
        const QString last = model.ranked().back().url;
        model.icons().storeCachedIcon(last, "icon");
        ASSERT_TRUE(QFileInfo::exists(model.icons().cachePath(last)));
        // Score 1 goes before every entry of score 1 or less.
        model.recordVisit(QStringLiteral("http://new.org/page"), QStringLiteral("New"));
        // site10 has exactly 1.00, so the new entry takes index 10 and pushes it to 11. That would
        // make 26 entries, so site24, the lowest at 0.86, goes.
        ASSERT_EQ(model.ranked().size(), 25u);
        EXPECT_FALSE(QFileInfo::exists(model.icons().cachePath(last)));
        EXPECT_EQ(model.ranked()[10].url, QStringLiteral("http://new.org/page"));
        EXPECT_EQ(model.ranked()[11].url, QLatin1String("site10.org"));
        EXPECT_EQ(model.ranked().back().url, QLatin1String("site23.org"));
    });
}

TEST_F(MyNaviModelTest, AddressesAndSitesCompare)
{
    const struct {
        const char* a;
        const char* b;
        bool sameUrl;
    } urls[] = {
        { "HTTP://Example.ORG/", "example.org", true },
        { "https://example.org", "example.org", false },
        { "example.org/a/", "http://example.org/a", true },
    };
    for (const auto& c : urls)
        EXPECT_EQ(NaviUrls::normalize(QLatin1String(c.a)) == NaviUrls::normalize(QLatin1String(c.b)), c.sameUrl) << c.a;
    const struct {
        const char* visited;
        const char* slot;
        bool same;
    } sites[] = {
        { "http://www.h.org/x", "h.org/other", true },
        { "http://m.h.org/x", "h.org/other", false },
        { "https://h.org:8080/", "h.org", true },
        { "", "h.org", false },
    };
    for (const auto& c : sites)
        EXPECT_EQ(NaviUrls::sameSite(NaviUrls::siteOf(QLatin1String(c.slot)), NaviUrls::siteOf(QLatin1String(c.visited))), c.same) << c.visited;
}

TEST_F(MyNaviModelTest, VisitsCountForFixedSlotsAndRanks)
{
    transtest::onEngineThread([this] {
        MyNaviModel model(folder());
        ASSERT_EQ(model.addItem(2, QStringLiteral("h.org/start"), QStringLiteral("H"), true), 2);
        // Same site as the fixed slot, so the visit raises that slot's score and adds no ranked
        // entry. The "m." address below is another site and is ranked.
        model.recordVisit(QStringLiteral("http://www.h.org/page"), QStringLiteral("Page"));
        EXPECT_FLOAT_EQ(model.slot(2).score, 1);
        model.recordVisit(QStringLiteral("http://m.h.org/page"), QStringLiteral("Mobile"));
        ASSERT_EQ(model.ranked().size(), 1u);
        model.recordVisit(QStringLiteral("http://m.h.org/other"), QStringLiteral("Other"));
        ASSERT_EQ(model.ranked().size(), 1u);
        // The entry keeps its first address and title.
        EXPECT_EQ(model.ranked()[0].title, QLatin1String("Mobile"));
        EXPECT_FLOAT_EQ(model.ranked()[0].score, 2);
        // A url a slot holds is refused, also written otherwise.
        EXPECT_EQ(model.addItem(5, QStringLiteral("HTTP://h.org/start/"), QString(), true), -1);
        EXPECT_EQ(model.addItem(10, QStringLiteral("x.org"), QString(), true), -1);
        // An exact url changes only the title; another spelling is an add.
        EXPECT_EQ(model.modifyItem(2, QStringLiteral("h.org/start"), QStringLiteral("Renamed")), 2);
        EXPECT_EQ(model.slot(2).title, QLatin1String("Renamed"));
        // The address is not an exact match, so this becomes an add, which is refused because slot
        // 2 already holds the same address in another spelling.
        EXPECT_EQ(model.modifyItem(2, QStringLiteral("HTTP://h.org/start"), QStringLiteral("Again")), -1);
    });
}

TEST_F(MyNaviModelTest, AReplacingAddTakesOnlyTheEntryItsSlotShows)
{
    transtest::onEngineThread([this] {
        write("MyNaviConfig", config(kHeader, "fixed.org\nFixed\n0\n0\n", rankedRecords(3, 100)));
        MyNaviModel model(folder());
        // Slot 1 shows ranked entry 0 (slot 0 is fixed).
        ASSERT_EQ(shown(model, 1), QLatin1String("site0.org"));
        // The new address takes over slot 1, so the entry shown there, site0, leaves the list and
        // site1 moves up to first.
        EXPECT_EQ(model.addItem(1, QStringLiteral("new.org"), QStringLiteral("New"), true), 1);
        ASSERT_EQ(model.ranked().size(), 2u);
        EXPECT_EQ(model.ranked()[0].url, QLatin1String("site1.org"));
        // A fixed slot shows no ranked entry: none goes.
        EXPECT_EQ(model.addItem(0, QStringLiteral("other.org"), QStringLiteral("Other"), true), 0);
        EXPECT_EQ(model.ranked().size(), 2u);
    });
}

TEST_F(MyNaviModelTest, TheFileEqualsBytesWrittenByHand)
{
    transtest::onEngineThread([this] {
        MyNaviModel model(folder());
        model.addItem(0, QStringLiteral("a.org"), QStringLiteral("A\nline"), true);
        model.recordVisit(QStringLiteral("http://b.org/"), QStringLiteral("B"));
        model.recordVisit(QStringLiteral("http://b.org/x"), QStringLiteral("B"));
        model.recordVisit(QStringLiteral("http://b.org/y"), QStringLiteral("B"));
        ASSERT_TRUE(model.save());
        QByteArray expected = "1\n0\n1700000000\n1700000000\n";
        expected += "a.org\nA line\n0\n0\n"; // a line break would end the record
        for (int i = 1; i < 10; ++i)
            expected += "\n\n0\n-1\n";
        // Three visits to one site give a score of 3, written as 300, under the address of the
        // first visit.
        expected += "http://b.org/\nB\n300\n1\n";
        EXPECT_EQ(read("MyNaviConfig"), expected);
        // Read back, the title stays one record.
        MyNaviModel again(folder());
        EXPECT_EQ(again.slot(0).title, QLatin1String("A line"));
        EXPECT_EQ(again.ranked().size(), 1u);
    });
}

TEST_F(MyNaviModelTest, StoredFilesAreReadAsWritten)
{
    transtest::onEngineThread([this] {
        // A wrong version or a short header discards the file, leaving slot 0 empty, while
        // byte-order marks are skipped. The literals after the marks are split because a hex
        // escape would otherwise swallow the following "1" or "b" as further digits.
        const struct {
            const char* what;
            QByteArray file;
            QString slot0;
            float rankedScore; // -1: no ranked entry
        } cases[] = {
            { "scores in hundredths", config(kHeader, QByteArray(), "x.org\nX\n256\n1\n"), QStringLiteral("x.org"), 2.56f },
            { "another version", config("2\n0\n1700000000\n1700000000\n", QByteArray(), "x.org\nX\n256\n1\n"), QStringLiteral("-"), -1 },
            { "a byte-order mark", config("\xEF\xBB\xBF" "1\n0\n1700000000\n1700000000\n", "\xEF\xBB\xBF" "bom.org\nB\n0\n0\n", QByteArray()),
              QStringLiteral("bom.org"), -1 },
            { "a short header", "1\n0\n", QStringLiteral("-"), -1 },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            write("MyNaviConfig", c.file);
            MyNaviModel model(folder());
            EXPECT_EQ(shown(model, 0), c.slot0);
            if (c.rankedScore < 0)
                EXPECT_TRUE(model.ranked().empty());
            else
                EXPECT_FLOAT_EQ(model.ranked().at(0).score, c.rankedScore);
        }
    });
}

TEST_F(MyNaviModelTest, ScoresDecayOncePerStartAfterADay)
{
    transtest::onEngineThread([this] {
        // The last decay lies 100000 s before the test clock, more than the 86400 s of a day, so
        // loading takes one percent off: 2.00 becomes 1.98.
        write("MyNaviConfig", config("1\n0\n1700000000\n1699900000\n", QByteArray(), "x.org\nX\n200\n1\n"));
        {
            MyNaviModel model(folder());
            EXPECT_FLOAT_EQ(model.ranked().at(0).score, 1.98f);
            EXPECT_EQ(model.lastDecay(), int(kWall));
            ASSERT_TRUE(model.save());
        }
        // The saved file carries the new decay time, so a second start on the same day leaves the
        // score alone.
        MyNaviModel again(folder());
        EXPECT_FLOAT_EQ(again.ranked().at(0).score, 1.98f);
    });
    // Hundredths are cut, not rounded: 0.5 decays to 0.495 and is stored as 49.
    transtest::onEngineThread([this] {
        write("MyNaviConfig", config("1\n0\n1700000000\n1699900000\n", QByteArray(), "x.org\nX\n50\n1\n"));
        MyNaviModel model(folder());
        ASSERT_TRUE(model.save());
        EXPECT_TRUE(read("MyNaviConfig").endsWith("x.org\nX\n49\n1\n"));
    });
}

TEST_F(MyNaviModelTest, AVisitToALocalPageSavesNothing)
{
    transtest::onEngineThread([this] {
        write("MyNaviConfig", config(kHeader, QByteArray(), QByteArray()));
        MyNaviModel model(folder());
        // The load's own save first.
        platform::Clock::advance(3.5);
        ASSERT_TRUE(transtest::serveUntil([&] { return !model.savePending(); }, 5000));
        // Removed so that its return at the end can only come from the later visit's save.
        QFile::remove(path("MyNaviConfig"));
        model.recordVisit(QStringLiteral("ext:lp:lp_help"), QStringLiteral("Help"));
        EXPECT_FALSE(model.savePending());
        // An ordinary visit is saved 3 s later.
        model.recordVisit(QStringLiteral("http://x.org/"), QStringLiteral("X"));
        EXPECT_TRUE(model.savePending());
        platform::Clock::advance(3.5);
        EXPECT_TRUE(transtest::serveUntil([this] { return QFileInfo::exists(path("MyNaviConfig")); }, 5000));
    });
}

TEST_F(MyNaviModelTest, AFailedWriteKeepsTheOldFile)
{
    transtest::onEngineThread([this] {
        write("MyNaviConfig", config(kHeader, "keep.org\nK\n0\n0\n", QByteArray()));
        // These are 104 bytes, so a file of this kind cannot be written whole under the limit set
        // below.
        const QByteArray before = read("MyNaviConfig");
        MyNaviModel model(folder());
        model.addItem(1, QStringLiteral("new.org"), QString(), true);
        // The disk takes no more than 64 bytes of a file (a limit that holds
        // for every user, the one with all rights too).
        struct rlimit old {};
        getrlimit(RLIMIT_FSIZE, &old);
        // By default this signal ends the process; ignored, the oversized write just returns an
        // error that save() can report.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        // Only the soft limit is lowered, so the old value can be put back without special rights.
        small.rlim_cur = 64;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved = model.save();
        // Restored before the checks, so that reading back and reporting a failure run under the
        // normal limit.
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_FALSE(saved);
        EXPECT_EQ(read("MyNaviConfig"), before);
    });
}

TEST_F(MyNaviModelTest, InitialDataIsCopiedFromInitNames)
{
    transtest::onEngineThread([this] {
        write("init_MyNaviConfig", config(kHeader, "init.org\nI\n0\n0\n", QByteArray()));
        write("init_12345", "icon");
        write("plain", "stays");
        // The "init_" files must be there before the model is built, since building it copies them
        // to the names without the prefix. A file without the prefix is left as it is.
        MyNaviModel model(folder());
        EXPECT_EQ(shown(model, 0), QLatin1String("init.org"));
        EXPECT_EQ(read("12345"), QByteArray("icon"));
        EXPECT_EQ(read("plain"), QByteArray("stays"));
    });
}

} // namespace
