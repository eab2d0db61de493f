#include "features/appcenter/AppCenterConfigFile.h"
#include "services/proto/ResourceMessages.h"
#include "tests/features/appcenter/AppCenterTestSupport.h"
#include <QBuffer>
#include <QDir>
#include <QImage>

using namespace appcentertest;

namespace {

class AppCenterFilesTest : public AppCenterFixture {
protected:
    bool startPeer() const override { return false; }
    QByteArray file(const char* name) const { return readFile(folder + QLatin1String(name)); }
    bool saved()
    {
        return engineUntil([&] { return !model->savePending(); });
    }
    static QByteArray png()
    {
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
};

// Written by hand from the file's table: header, then one record per app.
const QByteArray kConfigV3 =
    "3\n"
    "11;\n"
    "0\n"
    "0\n"
    "-\n-\n-\n-\n-\n"
    "12\n0\ntrue\nListed\nhttp://l.example/\nsum\n1\n\n0\n\n-\n-\n-\n-\n-\n"
    "20\n1\ntrue\nMine two\nhttp://m.example/\n\n0\n\n0\nhttp://127.0.0.1:1/as\n-\n-\n-\n-\n-\n";

std::unique_ptr<ResAppStore> listing(int id, int type, const QByteArray& name, int iconType, const QByteArray& iconId, const QByteArray& icon)
{
    auto reply = std::make_unique<ResAppStore>();
    reply->status = 1;
    AppItem* item = reply->items.add();
    item->app_id = id;
    item->type = type;
    item->delete_ = true;
    item->name.assign(name);
    item->url.assign(QByteArray("http://") + (type ? "m" : "l") + ".example/");
    item->icon_type = iconType;
    item->icon_id.assign(iconId);
    item->icon.assign(icon);
    return reply;
}

} // namespace

// The config and the apps list equal the bytes written by hand; a restart
// reads the same grid back.
TEST_F(AppCenterFilesTest, ConfigAndAppsListAreTheTablesBytesAndARestartRestoresTheGrid)
{
    makeModel();
    onEngine([&] {
        model->mergeFullList(*listing(11, 0, "Gone", 2, "", ""));
        auto listed = listing(12, 0, "Listed", 1, "", "");
        listed->items.mutableAt(0)->sum_info.assign("sum");
        model->onAppData(*listed);
        model->removeAt(0, false);
        ASSERT_TRUE(model->addApp("20", "http://127.0.0.1:1/as", "Mine\ntwo"));
        model->onAppData(*listing(20, 1, "Mine\ntwo", 0, "", ""));
    });
    ASSERT_TRUE(saved());
    EXPECT_EQ(file("AppCenterConfig"), kConfigV3);
    EXPECT_EQ(file("AppsList"), QByteArray("yz=12\nhz=20\n"));

    makeModel();
    onEngine([&] {
        ASSERT_EQ(model->count(), 2);
        EXPECT_EQ(model->itemAt(0)->id, 12);
        EXPECT_EQ(model->itemAt(1)->name, "Mine two");
        EXPECT_EQ(model->itemAt(1)->status, AppCenterItem::Ready);
        EXPECT_EQ(model->userAppCount(), 1);
        EXPECT_EQ(model->deletedIds(), std::vector<int32_t> { 11 });
    });
}

// A version-2 file (no reserved lines, no request address) is read; the
// next save writes version 3. An app saved while being added (no url) is
// read back as waiting and asked at the first app-center tab click only.
TEST_F(AppCenterFilesTest, AVersionTwoFileIsReadAndSavedAsVersionThree)
{
    ASSERT_TRUE(writeFile(folder + "AppCenterConfig",
        "\xEF\xBB\xBF" "2\n\n5\n1\n"
        "7\n0\nfalse\nSeven\nhttp://s.example/\n\n2\n\n5\n"
        "8\n1\ntrue\nEight\n\n\n2\n\n0\n"));
    makeModel();
    onEngine([&] {
        ASSERT_EQ(model->count(), 2);
        EXPECT_EQ(model->appMessageCount(), 5);
        EXPECT_EQ(model->tarnisMessageCount(), 1);
        EXPECT_FALSE(model->itemAt(0)->deletable);
        EXPECT_EQ(model->itemAt(0)->messageCount, 5);
        EXPECT_EQ(model->itemAt(0)->status, AppCenterItem::Ready);
        EXPECT_EQ(model->itemAt(1)->status, AppCenterItem::Waiting);
        EXPECT_FALSE(model->isRequestInFlight());
        model->resumeWaitingOnce();
        EXPECT_EQ(model->itemAt(1)->status, AppCenterItem::Installing);
        model->scheduleSave();
    });
    ASSERT_TRUE(saved());
    EXPECT_TRUE(file("AppCenterConfig").startsWith("3\n\n5\n1\n-\n-\n-\n-\n-\n7\n0\nfalse\nSeven\n"));
}

// Icons: bytes (type 1) go to the file named by the id and leave with the
// app; a named icon (type 0) is read from the folder, but only by a bare
// file name.
TEST_F(AppCenterFilesTest, IconFilesAreNamedByIdAndIconNamesStayInTheFolder)
{
    ASSERT_TRUE(writeFile(folder + "ic.png", png()));
    ASSERT_TRUE(writeFile(qs(m_root.path()) + "/x", png()));
    makeModel();
    onEngine([&] {
        model->onAppData(*listing(31, 0, "Bytes", 1, "", png()));
        EXPECT_EQ(readFile(folder + "31"), png());
        EXPECT_TRUE(model->itemAt(0)->hasIcon());
        model->onAppData(*listing(32, 0, "Named", 0, "ic.png", ""));
        EXPECT_TRUE(model->itemAt(1)->hasIcon());
        model->onAppData(*listing(33, 0, "Escaping", 0, "../x", ""));
        EXPECT_FALSE(model->itemAt(2)->hasIcon());
        EXPECT_TRUE(model->itemAt(2)->iconId.isEmpty());
        model->removeAt(0, false);
        EXPECT_FALSE(QFile::exists(folder + "31"));
    });
}

// A name with an encoded line feed stays one record.
TEST_F(AppCenterFilesTest, ALineBreakInANameStaysOneRecord)
{
    makeModel();
    onEngine([&] {
        ASSERT_TRUE(model->addApp("40", "http://127.0.0.1:1/as", QUrl::fromPercentEncoding("a%0A3%0Atrue")));
        ASSERT_TRUE(model->addApp("41", "http://127.0.0.1:1/as?x\r\ny", "b"));
    });
    ASSERT_TRUE(saved());
    makeModel();
    onEngine([&] {
        ASSERT_EQ(model->count(), 2);
        EXPECT_EQ(model->itemAt(0)->name, "a 3 true");
        EXPECT_EQ(model->itemAt(1)->id, 41);
        EXPECT_EQ(model->itemAt(1)->requestUrl, "http://127.0.0.1:1/as?x  y");
    });
}

// First run: templates ("init_" in the path) are copied while there is no
// config, and never over a config that exists.
TEST_F(AppCenterFilesTest, FirstRunTemplatesAreCopiedOnlyWithoutAConfig)
{
    ASSERT_TRUE(writeFile(folder + "init_ic.png", png()));
    makeModel();
    EXPECT_EQ(readFile(folder + "ic.png"), png());
    onEngine([&] { model->scheduleSave(); });
    ASSERT_TRUE(saved());
    QFile::remove(folder + "ic.png");
    makeModel();
    EXPECT_FALSE(QFile::exists(folder + "ic.png"));
}
