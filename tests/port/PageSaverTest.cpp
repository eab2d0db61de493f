/*
 * Tests saving a page as markup (type 0), as plain text (1) and as markup with a folder of its
 * resources (2), on real engine windows. The first group runs a PageSaver on the engine thread and
 * reads the written files back from a scratch folder. The second sends commands 24 and 25 and
 * finds the outcome in the record it lent. A page must finish loading before it is saved, so the
 * loads serve the engine until loadFinished arrives.
 */
#include "tests/port/PortTestSupport.h"

#include "foundation/files/AppFolders.h"
#include "port/contextmenu/ContextMenuVq.h"
#include "port/save/PageSaveCommands.h"
#include "port/save/PageSaver.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace porttest;
using testsupport::readBytes;

namespace {

const QByteArray bom("\xEF\xBB\xBF");

class PageSaverTest : public PortTest {
protected:
    // The tests append file names directly to this path, so they rely on it ending with a
    // separator.
    QString out() { return QString::fromStdString(scratch.path()); }
    // Loads an address into a window and waits for the whole load.
    void loadAddress(CWebView* window, const QUrl& address)
    {
        onEngine([&] {
            bool finished = false;
            auto connection = QObject::connect(window->page(), &QWebPage::loadFinished, [&](bool) { finished = true; });
            window->page()->mainFrame()->load(address);
            serveEngineUntil([&] { return finished; });
            // The slot writes to a local of this call; left connected, the window's next load
            // would write to a variable that no longer exists.
            QObject::disconnect(connection);
        });
    }
    // Returns the saver's own answer. onEngine blocks until the call is done, so the locals
    // captured by reference stay valid.
    bool save(CWebView* window, const QString& folder, const QString& name, int type,
        PageSaver::ResourceBytes bytes = nullptr)
    {
        bool ok = false;
        onEngine([&] {
            PageSaver saver(*window->page());
            saver.setResourceBytes(bytes);
            ok = saver.savePageToFolder(folder, name, type);
        });
        return ok;
    }

    testsupport::TempDir scratch;
};

TEST_F(PageSaverTest, FileNameOfAnAddress)
{
    const struct {
        const char* address;
        const char* name;
    } rows[] = {
        { "http://h/pics/a.png?x=1", "a.png" },
        { "http://h/dir/", "" },
        { "FILE://C:\\docs\\b.gif", "b.gif" },
        { "http://h/a\\b.gif", "a\\b.gif" },
        { "c.css", "c.css" },
        { "http://h/x?y=/z", "x" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(PageSaver::fileNameOfAddress(QString::fromLatin1(row.address)), QString::fromLatin1(row.name)) << row.address;
}

TEST_F(PageSaverTest, TextSaveFollowsRowsCellsAndFramesAndLeavesScriptsOut)
{
    struct Row {
        const char* html;
        QByteArray text;
    };
    // Line breaks in the source between cells add nothing, while a cell leaves a space behind it,
    // even the last one. A paragraph opens with two line breaks and closes with none, so the words
    // one and two run together as onetwo. A frame's text starts on a new line, and the text after
    // it goes on without a break.
    const Row rows[] = {
        { "<table><tr>\n<td>A</td>\n<td>B</td></tr></table>", "\nA B " },
        { "<p>one</p><script>var hidden = 1;</script><style>p{}</style><noscript>n</noscript>two", "\n\nonetwo" },
        { "x<br>y<div>z</div><hr>w", "x\ny\nz\n\nw" },
        // The second iframe has no child frame left: it adds nothing.
        { "a<iframe srcdoc='<b>inner</b>'></iframe>b", "a\ninnerb" },
    };
    CWebView* window = open();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.html);
        ASSERT_TRUE(load(window, QString::fromLatin1(row.html)));
        // The same file name serves every row, so the exact comparison also shows that a save
        // replaces the old contents instead of adding to them.
        ASSERT_TRUE(save(window, out(), "page.txt", 1));
        EXPECT_EQ(readBytes(out() + "page.txt"), bom + row.text);
    }
    ASSERT_TRUE(load(window, "a<iframe srcdoc='one'></iframe>b<span>c</span>"));
    // The expected result holds the mark once, in front, so an extraction that added its own mark
    // after this one would fail.
    QByteArray buffer = bom;
    onEngine([&] {
        PageSaver::extractPageText(*window->page()->mainFrame(), buffer, true);
        // Two iframes but one child frame: the first takes it, the second adds nothing.
    });
    EXPECT_EQ(buffer, bom + "a\nonebc");
}

TEST_F(PageSaverTest, OtherTypesAndFailures)
{
    CWebView* window = open();
    ASSERT_TRUE(load(window, "<p>kept</p>"));
    EXPECT_FALSE(save(window, out(), "three", 3));
    EXPECT_FALSE(QFile::exists(out() + "three"));
    EXPECT_FALSE(save(window, out(), "", 0));
    // Markup: the byte-order mark, then the document.
    ASSERT_TRUE(save(window, out(), "page.html", 0));
    const QByteArray markup = readBytes(out() + "page.html");
    EXPECT_TRUE(markup.startsWith(bom + "<html>")) << markup.constData();
    EXPECT_TRUE(markup.contains("<p>kept</p>"));
    // An empty folder saves into the product data directory.
    QDir().mkpath(productDataDirectory());
    ASSERT_TRUE(save(window, QString(), "default.html", 0));
    EXPECT_TRUE(QFile::exists(productDataDirectory() + "default.html"));
    // A main file that cannot be written fails every type.
    for (int type : { 0, 1, 2 })
        EXPECT_FALSE(save(window, out() + "missing/folder", "x.html", type)) << type;
}

TEST_F(PageSaverTest, MarkupWithResourcesPointsAtTheSavedFiles)
{
    testsupport::HttpPeer server;
    ASSERT_TRUE(server.start(scratch.file("log.json"), testsupport::fixturePath("pagesave"))) << server.error();
    CWebView* window = open();
    loadAddress(window, QUrl(QString::fromStdString(server.url("/page.html"))));
    // The bytes the page received: the served files (the fixture folder).
    const QString fixtures = QString::fromStdString(testsupport::fixturePath("pagesave"));
    // path() leaves the query out, so an address such as /pics/a.png?x=1 is answered from the file
    // pics/a.png.
    auto served = [fixtures](const QUrl& address) { return readBytes(fixtures + address.path()); };

    // The resource folder is named after the file, with its dots turned into underscores:
    // my.page.html gives my_page_html.
    ASSERT_TRUE(save(window, out(), "my.page.html", 2, served));
    const QByteArray page = readBytes(out() + "my.page.html");
    ASSERT_TRUE(page.startsWith(bom + "<!DOCTYPE html>")) << page.left(80).constData();
    // Two pictures from different folders are both called a.png. The second gets a number before
    // its extension, a(1).png, and the markup has to use the names of the files on disk.
    EXPECT_TRUE(page.contains("src=\"./my_page_html/a.png\"")) << page.constData();
    EXPECT_TRUE(page.contains("src=\"./my_page_html/a(1).png\""));
    EXPECT_TRUE(page.contains("href=\"./my_page_html/site.css\""));
    EXPECT_TRUE(page.contains("src=\"./my_page_html/child.html\"")) << page.constData();
    // Links are written as absolute addresses.
    EXPECT_TRUE(page.contains(QString::fromStdString("href=\"" + server.url("/next.html") + "\"").toUtf8()));

    const QString folder = out() + "my_page_html/";
    EXPECT_EQ(readBytes(folder + "a.png"), readBytes(fixtures + "/pics/a.png"));
    EXPECT_EQ(readBytes(folder + "a(1).png"), readBytes(fixtures + "/other/a.png"));
    EXPECT_EQ(readBytes(folder + "site.css"), readBytes(fixtures + "/site.css"));
    // The child frame is saved as its own markup, pointing at the shared image.
    const QByteArray child = readBytes(folder + "child.html");
    EXPECT_TRUE(child.startsWith(bom)) << child.constData() << "\n---\n" << QDir(folder).entryList().join(" ").toStdString();
    EXPECT_TRUE(child.contains("child frame"));
    // Its image has another address than the page's (no query): a third name.
    EXPECT_TRUE(child.contains("src=\"./my_page_html/a(2).png\"")) << child.constData();
    // Nothing was written outside the save's folder.
    EXPECT_EQ(QDir(out()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 3); // page, folder, peer log
}

TEST_F(PageSaverTest, NamesFromAddressesStayInsideTheFolder)
{
    CWebView* window = open();
    // These addresses do not end in a usable file name: two dots, two dots written as percent
    // escapes, an about address and one ending in a slash.
    ASSERT_TRUE(load(window, "<img src='..'><img src='http://h/a/%2e%2e'><iframe src='about:blank'></iframe><img src='x/'>"));
    ASSERT_TRUE(save(window, out(), "n.html", 2, [](const QUrl&) { return QByteArray("bytes"); }));
    const QStringList inside = QDir(out() + "n_html").entryList(QDir::Files);
    for (const QString& name : inside)
        EXPECT_FALSE(name.contains('/') || name == ".." || name == ".") << name.toStdString();
    // The listing has to match exactly: a name that climbed out of n_html would show up here as an
    // extra entry.
    EXPECT_EQ(QDir(out()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList({ "n.html", "n_html" }));
}

} // namespace

namespace {

class PageSaveCommandsTest : public PortTest {
protected:
    void TearDown() override
    {
        // The image source is set through a static call and would outlast the test, so it is taken
        // back while the engine thread can still be reached.
        onEngine([] { PageSaveCommands::setContextMenuImageSource(nullptr); });
        PortTest::TearDown();
    }
    testsupport::TempDir scratch;
};

TEST_F(PageSaveCommandsTest, TheSaveCommandsAnswerInTheirRecords)
{
    const QString out = QString::fromStdString(scratch.path());
    CWebView* window = open();
    ASSERT_TRUE(load(window, "<p>a</p>"));
    SavePageRecord page { out, QStringLiteral("p.txt"), 1, false };
    // The record lives on the stack and is lent, not handed over. That works because sendSync
    // waits until the command has been handled and its answer is in result.
    ASSERT_TRUE(EngineCommandQueue::instance().sendSync(lendCommand(window, 24, page)));
    EXPECT_TRUE(page.result);
    EXPECT_EQ(readBytes(out + "p.txt"), QByteArray("\xEF\xBB\xBF\n\na"));

    // A page from the peer saved with its resources: the image file holds the
    // bytes the page received.
    testsupport::HttpPeer server;
    ASSERT_TRUE(server.start(scratch.file("log.json"), testsupport::fixturePath("pagesave"))) << server.error();
    onEngine([&] {
        bool finished = false;
        auto connection = QObject::connect(window->page(), &QWebPage::loadFinished, [&](bool) { finished = true; });
        window->page()->mainFrame()->load(QUrl(QString::fromStdString(server.url("/page.html"))));
        serveEngineUntil([&] { return finished; });
        QObject::disconnect(connection);
    });
    // No bytes function is passed here, unlike in the saver tests: the command has to find the
    // page's bytes itself.
    SavePageRecord withResources { out, QStringLiteral("my.page.html"), 2, false };
    ASSERT_TRUE(EngineCommandQueue::instance().sendSync(lendCommand(window, 24, withResources)));
    EXPECT_TRUE(withResources.result);
    const QString fixtures = QString::fromStdString(testsupport::fixturePath("pagesave"));
    EXPECT_EQ(readBytes(out + "my_page_html/a.png"), readBytes(fixtures + "/pics/a.png"));
    EXPECT_EQ(readBytes(out + "my_page_html/site.css"), readBytes(fixtures + "/site.css"));

    // The open context menu's image is written with the bytes the page received.
    onEngine([&] {
        PageSaveCommands::setContextMenuImageSource(nullptr);
        auto* menu = new ContextMenuVq(window->page());
        ContextMenuVq::Hit hit;
        hit.imageAddress = QString::fromStdString(server.url("/pics/a.png?x=1"));
        menu->set(hit, QWebHitTestResult(), {});
    });
    SaveImageFileRecord fromMenu { out, QStringLiteral("menu.png"), false };
    ASSERT_TRUE(EngineCommandQueue::instance().sendSync(lendCommand(window, 25, fromMenu)));
    EXPECT_TRUE(fromMenu.result);
    EXPECT_EQ(readBytes(out + "menu.png"), readBytes(fixtures + "/pics/a.png"));
    onEngine([&] { delete ContextMenuVq::of(window->page()); });

    // Without a context menu the image save answers false and writes nothing.
    SaveImageFileRecord image { out, QStringLiteral("i.png"), true };
    // result starts as true, so the false below must have been written by the command. sendSync
    // still returns true, so its return value is not the outcome of the save.
    ASSERT_TRUE(EngineCommandQueue::instance().sendSync(lendCommand(window, 25, image)));
    EXPECT_FALSE(image.result);
    EXPECT_FALSE(QFile::exists(out + "i.png"));
    // With one, the network's bytes are written unchanged.
    onEngine([] {
        PageSaveCommands::setContextMenuImageSource([](QWebPage&) {
            return ContextMenuImage { QUrl(QStringLiteral("http://h/i.png")), QByteArray("\x89PNG bytes", 10) };
        });
    });
    ASSERT_TRUE(EngineCommandQueue::instance().sendSync(lendCommand(window, 25, image)));
    EXPECT_TRUE(image.result);
    EXPECT_EQ(readBytes(out + "i.png"), QByteArray("\x89PNG bytes", 10));
}

} // namespace
