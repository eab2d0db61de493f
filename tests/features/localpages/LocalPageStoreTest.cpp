/*
 * Checks how local pages are packed into scrambled files, found by their "ext:" address and kept
 * in memory. Most tests write a packed file into a temporary data folder, ask the store for it by
 * address and compare the text, title or picture that comes back. Packing and reading both depend
 * on the keys and paths set up by the fixture. The last test goes through the shared store instead
 * of the fixture's own.
 */
#include "features/localpages/LocalPagePack.h"
#include "features/localpages/LocalPageServerData.h"
#include "features/localpages/LocalPageStore.h"
#include "foundation/files/AppFolders.h"
#include "foundation/languages/LanguageImpl.h"
#include "foundation/resources/ResourceConfig.h"
#include "net/codec/ProtocolKeys.h"
#include "net/codec/XorScrambler.h"
#include "services/proto/ResourceMessages.h"
#include "services/usdata/UsDataModel.h"
#include "tests/support/TempDir.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Bytes written by hand: the page message {ptext "ab", ptitle ""} (0a 02 61
// 62 1a 00; the runtime writes the empty optional title), each byte XOR the
// bundle's key 3a 7f 19 c4 5b e2 ..., then the XOR of all plain bytes (11)
// XOR key bytes 0 and 1.
const QByteArray kPackedAb = QByteArray::fromHex("307d78a641e22b6e");

class LocalPageStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setDataRoot(QString::fromStdString(m_root.path()));
        setBundlePath(QStringLiteral(BRISENDA_SOURCE_DIR));
        ResourceConfig::instance().loadDefault();
        QString error;
        ASSERT_TRUE(ProtocolKeys::loadFromFile(QStringLiteral(BRISENDA_SOURCE_DIR "/res/Brisenda/setting/defsetting.ini"), &error))
            << error.toStdString();
    }
    void TearDown() override
    {
        // The keys and both paths belong to the process, not to the fixture, so they are undone
        // here; otherwise a later test would still run with this test's folder as its data root.
        ProtocolKeys::uninstall();
        setDataRoot(QString());
        setBundlePath(QString());
    }
    // A failed ASSERT leaves only this helper, not the calling test. The file is closed when the
    // QFile goes out of scope, so its bytes are on hand for the store once this returns.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Builds what a page file holds: the message is filled, serialized and then scrambled. Picture
    // names go in as given, so callers pass the full "ext:localimg:" address the page uses.
    static QByteArray packed(const QByteArray& text, const QByteArray& title, const QList<QPair<QByteArray, QByteArray>>& images)
    {
        Xhtml2 message;
        message.ptext.assign(text);
        message.ptitle.assign(title);
        for (const auto& image : images) {
            PageImg* added = message.pimgs.add();
            added->iname.assign(image.first);
            added->idata.assign(image.second);
        }
        QByteArray plain, out;
        // EXPECT is used because ASSERT needs a function that returns void.
        EXPECT_TRUE(message.serializeToBytes(plain));
        EXPECT_TRUE(XorScrambler::encode(plain.constData(), plain.size(), out));
        return out;
    }

    testsupport::TempDir m_root;
    LocalPageStore store;
};

TEST_F(LocalPageStoreTest, AddressesBecomeResourceNames)
{
    // For "es" and "as" the name starts after a second colon, so "ext:es:word:page" gives "page".
    // An address that fits no form comes back unchanged.
    const struct {
        const char* address;
        const char* name;
    } cases[] = {
        { "ext:lp:lp_navi", "lp_navi" },
        { "ext:LP:lp_navi", "lp_navi" }, // the form is lowered
        { "EXT:lp:lp_navi", "EXT:lp:lp_navi" }, // "ext:" is case-sensitive
        { "ext:localimg:pic.png", "pic.png" },
        { "ext:a:x", "x" },
        { "ext:e:x", "x" },
        { "ext:es:word:page", "page" },
        { "ext:as:word:page", "page" },
        { "ext:es:page", "ext:es:page" }, // no second ":"
        { "ext:zz:page", "ext:zz:page" },
        { "ext:nocolon", "ext:nocolon" },
        { "http://example.org/", "http://example.org/" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalPageStore::resourceName(QLatin1String(c.address)), QLatin1String(c.name)) << c.address;
}

TEST_F(LocalPageStoreTest, HelpAndErrorPagesLiveInTheHelpFolderOthersInUserData)
{
    EXPECT_EQ(LocalPageStore::resourcePath("lp_help"), UsDataModel::helpDirectory() + "lp_help");
    EXPECT_EQ(LocalPageStore::resourcePath("lp_error"), UsDataModel::helpDirectory() + "lp_error");
    EXPECT_EQ(LocalPageStore::resourcePath("lp_navi"), UsDataModel::usdataDirectory() + "lp_navi");
    // If the two folders were the same, the path checks above could not tell a wrong choice from a
    // right one.
    EXPECT_NE(UsDataModel::helpDirectory(), UsDataModel::usdataDirectory());

    write(UsDataModel::helpDirectory() + "lp_help", packed("<p>help</p>", "", {}));
    write(UsDataModel::usdataDirectory() + "lp_navi", packed("<p>navi</p>", "", {}));
    EXPECT_EQ(store.pageByKey("ext:lp:lp_help"), QByteArray("<p>help</p>"));
    EXPECT_EQ(store.pageByKey("ext:lp:lp_navi"), QByteArray("<p>navi</p>"));
}

TEST_F(LocalPageStoreTest, APageAndItsPicturesComeFromOneReadAndMemoryWinsAfterwards)
{
    const QString file = UsDataModel::usdataDirectory() + "lp_navi";
    write(file, packed("<img src='ext:localimg:a.png'>", "Home", { { "ext:localimg:a.png", "PNGBYTES" } }));
    // The engine asks for the picture with the page's address as the frame's.
    EXPECT_EQ(store.page(QStringLiteral("ext:lp:lp_navi"), QStringLiteral("ext:localimg:a.png"), false), QByteArray("PNGBYTES"));
    EXPECT_EQ(store.pageTitle("ext:lp:lp_navi"), QByteArray("Home"));
    // With the file gone, the text can only come from memory. Writing a different file afterwards
    // shows that a kept page is not refreshed from disk.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_EQ(store.pageByKey("ext:lp:lp_navi"), QByteArray("<img src='ext:localimg:a.png'>"));
    write(file, packed("<p>changed</p>", "", {}));
    EXPECT_EQ(store.pageByKey("ext:lp:lp_navi"), QByteArray("<img src='ext:localimg:a.png'>"));
}

TEST_F(LocalPageStoreTest, AnEmptyTitleStoresNoTitlePiece)
{
    // The packed message does carry a title field, but an empty one. The check below asks for null
    // and not merely for empty, since null is what tells a piece that was not stored from one
    // stored without content.
    write(UsDataModel::usdataDirectory() + "lp_x", packed("<p>x</p>", "", {}));
    EXPECT_FALSE(store.pageByKey("ext:lp:lp_x").isNull());
    EXPECT_TRUE(store.pageTitle("ext:lp:lp_x").isNull());
}

TEST_F(LocalPageStoreTest, PackedFilesMatchHandWrittenBytesAndCarryPicturesAndTitle)
{
    QByteArray out;
    QString error;
    ASSERT_TRUE(packLocalPage("ab", QString(), out, &error)) << error.toStdString();
    // Compared as hex so that a mismatch prints readably. The first byte is 0a XOR 3a = 30, and
    // the closing pair is 11 XOR 3a = 2b and 11 XOR 7f = 6e.
    EXPECT_EQ(out.toHex(), kPackedAb.toHex());
    write(UsDataModel::usdataDirectory() + "lp_ab", kPackedAb);
    EXPECT_EQ(store.pageByKey("ext:lp:lp_ab"), QByteArray("ab"));

    const QString pictures = UsDataModel::usdataDirectory() + "pictures";
    ASSERT_TRUE(QDir().mkpath(pictures));
    write(pictures + "/dot.png", "DOT");
    // The blanks around the title are trimmed in the stored title but stay in the markup. The
    // picture is named twice, which must not make packing fail.
    const QByteArray markup = "<title> Start </title><img src='ext:localimg:dot.png'/><img src='ext:localimg:dot.png'/>";
    ASSERT_TRUE(packLocalPage(markup, pictures, out, &error)) << error.toStdString();
    write(UsDataModel::usdataDirectory() + "lp_start", out);
    EXPECT_EQ(store.pageByKey("ext:lp:lp_start"), markup);
    EXPECT_EQ(store.pageTitle("ext:lp:lp_start"), QByteArray("Start"));
    EXPECT_EQ(store.page(QStringLiteral("ext:lp:lp_start"), QStringLiteral("ext:localimg:dot.png"), false), QByteArray("DOT"));

    // One picture that cannot be found fails the whole pack, and the error names it.
    EXPECT_FALSE(packLocalPage("<img src='ext:localimg:none.png'/>", pictures, out, &error));
    EXPECT_TRUE(error.contains("none.png"));
}

TEST_F(LocalPageStoreTest, AddressesReadNoFileOutsideTheirFolder)
{
    // A file beside the data folders that a crafted address could reach.
    write(UsDataModel::usdataDirectory() + "../x", kPackedAb);
    // An address of an unknown form is its own resource name, so a file of exactly that name is
    // put in place. With valid bytes there, a null answer cannot be blamed on a missing or broken
    // file.
    write(UsDataModel::usdataDirectory() + "ext:zz:x", kPackedAb);
    const char* addresses[] = { "ext:lp:../x", "ext:lp:..\\x", "ext:lp:sub/x", "ext:lp:x\ny", "ext:zz:x", "ext:es:x" };
    for (const char* address : addresses) {
        QByteArray out;
        EXPECT_FALSE(LocalPageStore::loadResource(QString::fromLatin1(address), out)) << address;
        EXPECT_TRUE(store.pageByKey(QString::fromLatin1(address)).isNull()) << address;
    }
    // A web page's frame address is no resource: its picture key alone is read.
    write(UsDataModel::usdataDirectory() + "pic", kPackedAb);
    QByteArray out;
    // The full path of an existing, well-formed file is refused as well, because it is not an
    // "ext:" address.
    EXPECT_FALSE(LocalPageStore::loadResource(UsDataModel::usdataDirectory() + "pic", out));
    EXPECT_TRUE(store.page(UsDataModel::usdataDirectory() + "pic", QStringLiteral("ext:localimg:none"), false).isNull());
}

TEST_F(LocalPageStoreTest, BrokenFilesStoreNothingAndAStoredPageIsNotReplacedByAMessage)
{
    write(UsDataModel::usdataDirectory() + "lp_bad", "not scrambled at all");
    EXPECT_TRUE(store.pageByKey("ext:lp:lp_bad").isNull());

    Xhtml2 first, second;
    first.ptext.assign("first");
    second.ptext.assign("second");
    // The answer is the text now kept under the key, not the text passed in, so the second call
    // still returns "first".
    EXPECT_EQ(store.cachedPage("ext:lp:lp_navi", first), QByteArray("first"));
    EXPECT_EQ(store.cachedPage("ext:lp:lp_navi", second), QByteArray("first"));
}

} // namespace

namespace {

// The user-data service's start page reaches the store on the engine thread
// and waits behind a page already kept.
TEST(LocalPageServerData, AReceivedStartPageIsKeptUnlessOneIsKeptAlready)
{
    LocalPageServerData receiver;
    Xhtml2 first, second;
    first.ptext.assign(QByteArray("<p>first</p>"));
    second.ptext.assign(QByteArray("<p>second</p>"));
    const QString key = QStringLiteral("ext:lp:server_start_page");
    receiver.cacheLocalPage(key, first);
    receiver.cacheLocalPage(key, second);
    // The receiver writes to the shared store, so that is the one asked. The empty message offers
    // no text of its own, which leaves the kept page as the only source of the answer. The page
    // outlives this test, so another test in the process should not reuse the key.
    EXPECT_EQ(LocalPageStore::instance().cachedPage(key, Xhtml2()), QByteArray("<p>first</p>"));
}

} // namespace
