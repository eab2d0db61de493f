/*
 * Checks the search model against a site list built in memory and against the exact bytes of its
 * history file. A fake source hands each model its engines, while the current engine name and the
 * texts come from the file: the name on the first line, then one text per line, newest first. The
 * model reads that file when it is built, so a test writes the file first, and a second model over
 * the same file shows what a restart would find. Icons come later than the rest and stay null
 * until fire() has run.
 */
#include "browserdata/search/SuperSearchModel.h"
#include "services/proto/ResourceMessages.h"
#include "services/usdata/ISearchSiteSource.h"
#include "tests/browserdata/BrowserDataTest.h"

#include <QBuffer>
#include <QImage>
#include <QStringList>
#include <vector>

using namespace browserdatatest;

namespace {

// Paints a square and encodes it in memory, so the icon bytes are a real image file. The side
// length is what a test later recognises in the decoded icon's size.
QByteArray encoded(QColor colour, int side, const char* format)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The name and url pointers refer to string literals and need no owner; icon holds encoded bytes,
// not pixels.
struct Engine {
    const char* name;
    const char* url;
    QByteArray icon;
};

// The user data's stored search-site resource, built as the server sends it.
class FakeSearchSites : public ISearchSiteSource {
public:
    std::vector<Engine> engines;
    // When false the load returns null, as if the user data held no such resource.
    bool stored = true;
    // Each requested name in call order, so a test sees both which resource was asked for and how
    // often.
    QStringList asked;

    // Builds a fresh SearchSite from the present engines on each call, so a change to engines or
    // stored counts for the next model built. The caller owns the result.
    std::unique_ptr<SearchSite> loadStoredSearchSite(const QString& name) override
    {
        asked << name;
        if (!stored)
            return nullptr;
        auto site = std::make_unique<SearchSite>();
        for (const Engine& engine : engines) {
            LinkItem* item = site->items.add();
            item->lkname.assign(engine.name);
            item->lkurl.assign(engine.url);
            item->lkdata.assign(engine.icon);
        }
        return site;
    }
};

class SuperSearchModelTest : public BrowserDataTest {
protected:
    void SetUp() override
    {
        BrowserDataTest::SetUp();
        // Alpha must stay first: the model falls back to the first engine when the file names
        // none.
        sites.engines = {
            {"Alpha", "http://alpha.test/s?q=%s", encoded(Qt::red, 16, "PNG")},
            {"Beta", "http://beta.test/?w=%s", encoded(Qt::blue, 24, "JPEG")},
        };
    }
    QString file() const { return configFile("supersearch"); }
    static QStringList history(const SuperSearchModel& model)
    {
        QStringList out;
        for (int i = 0; i < model.historyCount(); ++i)
            out << model.historyAt(i);
        return out;
    }

    // Models get a plain pointer to this member; it outlives those that a test body builds.
    FakeSearchSites sites;
};

TEST_F(SuperSearchModelTest, AddedTextsAreWrittenAtOnceMostRecentFirst)
{
    SuperSearchModel model(&sites);
    EXPECT_EQ(sites.asked, QStringList({"sl_start_search"}));
    EXPECT_FALSE(exists(file())) << "loading creates no file";
    EXPECT_EQ(model.currentEngineName(), "Alpha");
    ASSERT_TRUE(model.addHistory(QStringLiteral("q1")));
    EXPECT_EQ(readBytes(file()), "Alpha\nq1\n");
    ASSERT_TRUE(model.addHistory(QStringLiteral("q2")));
    EXPECT_EQ(readBytes(file()), "Alpha\nq2\nq1\n");
    // A repeated text still returns true although the list does not change, so false is left for a
    // refused text or a failed write.
    ASSERT_TRUE(model.addHistory(QStringLiteral("q1")));
    EXPECT_EQ(history(model), QStringList({"q2", "q1"})) << "a known text keeps its place";
    EXPECT_EQ(readBytes(file()), "Alpha\nq2\nq1\n");

    // CR and LF each turn into one space, hence two spaces. A raw LF would split the text into two
    // history lines at the next load.
    ASSERT_TRUE(model.addHistory(QStringLiteral("two\r\nlines")));
    EXPECT_FALSE(model.addHistory(QString()));
    EXPECT_FALSE(model.addHistory(QStringLiteral(""))) << "an empty line would end the list at the next load";
    EXPECT_EQ(readBytes(file()), "Alpha\ntwo  lines\nq2\nq1\n");

    // The first model is still alive here, so the texts can only have reached the file through the
    // writes made by addHistory itself.
    SuperSearchModel next(&sites);
    EXPECT_EQ(history(next), QStringList({"two  lines", "q2", "q1"})) << "a new model keeps the texts";

    ASSERT_TRUE(model.clearHistory());
    EXPECT_EQ(model.historyCount(), 0);
    EXPECT_EQ(readBytes(file()), "Alpha\n");
}

TEST_F(SuperSearchModelTest, TheSearchFileNamesTheEngineAndListsTheTexts)
{
    struct Case {
        const char* what;
        QByteArray file;
        const char* engine;
        QStringList texts;
    };
    // The NUL case passes its length, 8, because a plain literal would end at the NUL. Its result
    // "Be" matches no engine and is kept all the same.
    const Case cases[] = {
        {"a stored name is kept", "Beta\nold2\nold1\n", "Beta", {"old2", "old1"}},
        {"an empty second line means no history", "Beta\n\nlost\n", "Beta", {}},
        {"an empty name becomes the first engine's", "\nold\n", "Alpha", {"old"}},
        {"a last line without LF counts", "Beta\nlast", "Beta", {"last"}},
        {"the name ends at a NUL byte", QByteArray("Be\0ta\nx\n", 8), "Be", {"x"}},
        {"an empty file", "", "Alpha", {}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeBytes(file(), c.file));
        SuperSearchModel model(&sites);
        EXPECT_EQ(model.currentEngineName(), QString::fromLatin1(c.engine)) << c.what;
        EXPECT_EQ(history(model), c.texts) << c.what;
    }
}

TEST_F(SuperSearchModelTest, EnginesComeFromTheStoredResource)
{
    {
        sites.stored = false;
        SuperSearchModel model(&sites);
        EXPECT_EQ(model.engineCount(), 0);
        EXPECT_EQ(model.currentEngineName(), "");
    }
    SuperSearchModel none(nullptr);
    EXPECT_EQ(none.engineCount(), 0);

    sites.stored = true;
    SuperSearchModel model(&sites);
    ASSERT_EQ(model.engineCount(), 2);
    EXPECT_EQ(model.engineAt(0)->name, "Alpha");
    EXPECT_EQ(model.engineAt(1)->href, "http://beta.test/?w=%s");
    // Indexes on both sides of the range give null for engines and an empty string for history, so
    // callers may ask without checking first.
    EXPECT_EQ(model.engineAt(-1), nullptr);
    EXPECT_EQ(model.engineAt(2), nullptr);
    EXPECT_EQ(model.historyAt(-1), "");
    EXPECT_EQ(model.historyAt(model.historyCount()), "");
}

TEST_F(SuperSearchModelTest, IconsArriveOnceThePoolHasRun)
{
    // One and Two share template and bytes. Broken starts with the PNG signature but has no image
    // after it, so a look at the first bytes accepts it and decoding fails.
    sites.engines = {
        {"One", "http://shared.test/?q=%s", encoded(Qt::red, 16, "PNG")},
        {"Two", "http://shared.test/?q=%s", encoded(Qt::red, 16, "PNG")},
        {"Photo", "http://photo.test/?q=%s", encoded(Qt::blue, 24, "JPEG")},
        {"Broken", "http://broken.test/?q=%s", QByteArray("\x89PNG\r\n\x1a\nnot really", 18)},
    };
    SuperSearchModel model(&sites);
    ASSERT_EQ(model.engineCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(model.engineAt(i)->icon.isNull()) << "no icon before the pool ran";
    fire();
    const QImage& shared = model.engineAt(0)->icon;
    ASSERT_FALSE(shared.isNull());
    EXPECT_EQ(shared.size(), QSize(16, 16));
    // Equal cache keys mean that both icons share the same pixel data, which equal sizes would not
    // show.
    EXPECT_EQ(shared.cacheKey(), model.engineAt(1)->icon.cacheKey()) << "one decoded image for one template";
    EXPECT_EQ(model.engineAt(2)->icon.size(), QSize(24, 24));
    EXPECT_TRUE(model.engineAt(3)->icon.isNull());
}

TEST_F(SuperSearchModelTest, AFailedWriteKeepsTheOldFileAndTheNextTextWritesAgain)
{
    SuperSearchModel model(&sites);
    ASSERT_TRUE(model.addHistory(QStringLiteral("q1")));
    {
        // The present content, "Alpha", "q1" and two line ends, takes 9 bytes and fits into 12;
        // the content with the long text does not.
        FileSizeLimit full(12);
        EXPECT_FALSE(model.addHistory(QStringLiteral("a text longer than the file may grow")));
        EXPECT_FALSE(model.addHistory(QStringLiteral("q1"))) << "a known text retries the failed write";
    }
    EXPECT_EQ(readBytes(file()), "Alpha\nq1\n");
    // The text stays in memory after its failed write, which is why adding the known q1 below
    // writes both.
    EXPECT_EQ(model.historyCount(), 2);
    ASSERT_TRUE(model.addHistory(QStringLiteral("q1")));
    EXPECT_EQ(readBytes(file()), "Alpha\na text longer than the file may grow\nq1\n");

    // A text whose write failed is written when the model goes.
    {
        SuperSearchModel last(&sites);
        // Declared after the model and so destroyed before it: the limit is already lifted when
        // the model's destructor writes.
        FileSizeLimit full(12);
        EXPECT_FALSE(last.addHistory(QStringLiteral("kept at the end")));
    }
    EXPECT_EQ(readBytes(file()), "Alpha\nkept at the end\na text longer than the file may grow\nq1\n");
}

} // namespace
