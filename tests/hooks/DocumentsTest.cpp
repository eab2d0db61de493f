/*
 * Checks the feed transcoder, the content types given to the engine for XML, and the text
 * converters, mostly by comparing bytes or the string that a script returns from the parsed
 * result. Feeds are turned into HTML from a byte array, with the feed's address as base. The
 * converter tests use one character, U+5317, throughout, so a wrong table shows up as different
 * text. The last test clicks transcoded links against a real peer and reads its log.
 */
#include "hooks/documents/RssTranscoder.h"
#include "hooks/documents/TextCodecProbe.h"
#include "hooks/documents/XmlContentTypes.h"
#include "tests/hooks/RecodedTestSupport.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QWebElement>
#include <gtest/gtest.h>

namespace {

using hookstest::parsed;

// Names under .invalid never resolve, so a test that uses this feed cannot depend on a server.
const QUrl kFeed("http://feeds.test.invalid/news/rss.xml");

QString feedScript(const QByteArray& xml, const QString& script)
{
    return parsed(RssTranscoder::transcode(xml, kFeed), script);
}

TEST(RssTranscoder, LinksTextAndWhatStaysPlain)
{
    struct Case {
        const char* what;
        const char* xml;
        const char* hrefs; // the links' attribute values, joined by '|'
    };
    // A link is made only if address text comes first in an unprefixed, lower-case link element.
    // Surrounding space is trimmed and &amp; is read as &. Script and data addresses give no link,
    // whatever their case or leading space.
    const Case cases[] = {
        { "trimmed", "<rss><link>\n   http://a.test/x?y=1&amp;z  \n</link></rss>", "http://a.test/x?y=1&z" },
        { "relative", "<rss><link>item/2</link></rss>", "item/2" },
        { "CDATA text", "<rss><link><![CDATA[ https://b.test/ ]]></link></rss>", "https://b.test/" },
        { "element first", "<rss><link><b>x</b>http://a.test/</link></rss>", "" },
        { "comment first", "<rss><link><!-- c -->http://a.test/</link></rss>", "" },
        { "capitals", "<rss><LINK>http://a.test/</LINK></rss>", "" },
        { "prefixed", "<rss xmlns:atom='http://www.w3.org/2005/Atom'><atom:link>http://a.test/</atom:link></rss>", "" },
        { "script address", "<rss><link>javascript:alert(1)</link><link> JavaScript:x</link></rss>", "" },
        { "data address", "<rss><link>data:text/html,x</link></rss>", "" },
        { "empty", "<rss><link>  </link></rss>", "" },
    };
    for (const Case& c : cases) {
        // getAttribute gives the address as written, so "item/2" stays relative here. The href
        // property would show it resolved.
        EXPECT_EQ(feedScript(c.xml,
                      "Array.prototype.map.call(document.links, function (a) { return a.getAttribute('href'); }).join('|')"),
            QString(c.hrefs))
            << c.what;
    }
    // Text is text: markup in it never becomes elements.
    EXPECT_EQ(feedScript("<rss><title>&lt;img src=x onerror=alert(1)&gt; <![CDATA[<b>b</b>]]></title><!-- hidden --></rss>",
                  "document.body.getElementsByTagName('*').length + '|' + document.body.textContent"),
        QString("0|<img src=x onerror=alert(1)> <b>b</b>"));
    // Even an empty feed yields a page whose base is the feed's address, which relative links rely
    // on.
    EXPECT_EQ(feedScript("<rss/>", "document.baseURI"), kFeed.toString());
}

TEST(RssTranscoder, NoExternalEntityOrDtdIsFetched)
{
    testsupport::TempDir dir;
    const QString secret = QString::fromStdString(dir.path()) + "/secret.txt";
    QFile f(secret);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("SECRET");
    f.close();
    // The external DTD and the entity both point at the same local file, so reading either one
    // could bring SECRET into the page.
    const QByteArray xml = "<?xml version='1.0'?><!DOCTYPE rss SYSTEM 'file://" + secret.toUtf8()
        + "' [<!ENTITY x SYSTEM 'file://" + secret.toUtf8() + "'>]><rss><title>a&x;b</title></rss>";
    const QByteArray html = RssTranscoder::transcode(xml, kFeed);
    EXPECT_FALSE(html.contains("SECRET"));
    // The entity vanishes and its neighbours join, which also shows that the document was still
    // read to the end of the title.
    EXPECT_TRUE(html.contains("ab"));
}

TEST(RssTranscoder, BodyIsCappedAndBrokenXmlStillShows)
{
    RssTranscoder transcoder(kFeed, {});
    transcoder.feed("<rss><title>");
    // The 12 bytes already fed plus a full kBodyCap go over the limit, so the tail is dropped and
    // truncated() turns true.
    transcoder.feed(QByteArray(RssTranscoder::kBodyCap, 'x'));
    EXPECT_TRUE(transcoder.truncated());
    const QByteArray html = transcoder.finish();
    // The cap applies to the input. The 1024 bytes leave room for the markup of the page around
    // it.
    EXPECT_LT(html.size(), RssTranscoder::kBodyCap + 1024);
    // Elements left open still show their text, and so does input that is no XML at all, with its
    // & escaped.
    EXPECT_TRUE(RssTranscoder::transcode("<rss><title>open", kFeed).contains("open"));
    EXPECT_TRUE(RssTranscoder::transcode("plain \xE5\x8C\x97 & text", kFeed).contains("plain \xE5\x8C\x97 &amp; text"));
}

TEST(RssTranscoder, DeclaredEncodingIsRead)
{
    // B1 B1 is U+5317 in GBK, and the output holds the same character as UTF-8, E5 8C 97.
    const QByteArray gbk = "<?xml version='1.0' encoding='GBK'?><rss><title>\xB1\xB1</title></rss>";
    EXPECT_TRUE(RssTranscoder::transcode(gbk, kFeed).contains("\xE5\x8C\x97"));
}

// The engine reads the Chinese encodings of XML documents itself.
TEST(XmlEncodings, ChineseXmlAndWmlRenderTheirText)
{
    struct Case {
        const char* type;
        QByteArray body;
    };
    // The same character in each encoding: B1 B1 in GBK, gb2312 and GB18030, A5 5F in Big5. The
    // WML rows also need their type changed before the engine parses them as XML.
    const Case cases[] = {
        { "text/xml", "<?xml version='1.0' encoding='GBK'?><r>\xB1\xB1</r>" },
        { "text/xml", "<?xml version='1.0' encoding='gb2312'?><r>\xB1\xB1</r>" },
        { "text/xml", "<?xml version='1.0' encoding='GB18030'?><r>\xB1\xB1</r>" },
        { "application/xml", "<?xml version='1.0' encoding='big5'?><r>\xA5\x5F</r>" },
        { "TEXT/VND.WAP.WML", "<?xml version='1.0' encoding='GBK'?><wml><card>\xB1\xB1</card></wml>" },
        { "application/vnd.wap.wmlc; charset=gbk", "<?xml version='1.0' encoding='GBK'?><wml>\xB1\xB1</wml>" },
    };
    for (const Case& c : cases) {
        const QByteArray type = engineContentType(c.type);
        // Unstyled XML may show as the engine's source view: the text is in it either way.
        EXPECT_EQ(parsed(c.body, "document.documentElement.textContent.indexOf('\u5317') >= 0", type), QString("true"))
            << c.type;
    }
    // Types that need no change pass through as they are. A WML type becomes text/xml in any
    // letter case and keeps its parameters, spacing included.
    EXPECT_EQ(engineContentType("text/html; charset=gbk"), QByteArray("text/html; charset=gbk"));
    EXPECT_EQ(engineContentType("Text/Vnd.Wap.Wml;charset=big5"), QByteArray("text/xml;charset=big5"));
}

TEST(TextCodecProbe, ConverterProbe)
{
    EXPECT_EQ(textcodecs::probeConverter(), QByteArray("the word is 5317\n"));
    // U_FILE_ACCESS_ERROR: no converter of that name.
    EXPECT_EQ(textcodecs::probeConverter("no-such-converter"), QByteArray("ucnv_open error 4\n"));
    EXPECT_TRUE(textcodecs::icuDataDirectory().endsWith("/res/Brisenda/icu/icudt42l"));
    EXPECT_LE(textcodecs::icuDataDirectory().size(), 511 + 23);
}

// Converters opened before the list was made, and those opened after, read
// their tables again once the data library's pages were handed back; so does
// the engine, which looks its encodings up in that list.
TEST(TextCodecProbe, ConvertersStillConvertOnceTheirListHandedTheDataBack)
{
    // The order matters: this probe opens a converter before the list exists, and the same probe
    // after it must give the same answer. gb18030 is then opened for the first time in this test
    // after the list was made.
    EXPECT_EQ(textcodecs::probeConverter(), QByteArray("the word is 5317\n"));
    textcodecs::listConvertersOnce();
    EXPECT_EQ(textcodecs::probeConverter(), QByteArray("the word is 5317\n"));
    EXPECT_EQ(textcodecs::probeConverter("gb18030"), QByteArray("the word is 5317\n"));
    // The engine must also still find both encodings by name. Each page holds the bytes of the
    // same character, so both calls expect the same UTF-8 text.
    EXPECT_EQ(parsed("<p>\xB1\xB1</p>", "document.body.textContent", "text/html; charset=gbk"), QString::fromUtf8("\xE5\x8C\x97"));
    EXPECT_EQ(parsed("<p>\xA5\x5F</p>", "document.body.textContent", "text/html; charset=big5"), QString::fromUtf8("\xE5\x8C\x97"));
}

} // namespace

namespace {

// A tapped feed link opens its trimmed address against the feed, with no Referer.
TEST(RssTranscoderOnThePeer, LinksOpenWithoutReferrer)
{
    testsupport::TempDir dir;
    testsupport::HttpPeer peer;
    ASSERT_TRUE(peer.start(dir.path() + "/peer.log")) << peer.error();
    const QUrl feed(QString::fromStdString(peer.url("/feeds/rss.xml")));
    struct Case {
        QByteArray link;
        const char* path;
    };
    // One absolute address wrapped in line breaks and one relative. Against /feeds/rss.xml,
    // "item/2" resolves to /feeds/item/2.
    const Case cases[] = {
        { "\n    " + QByteArray::fromStdString(peer.url("/abs/page?x=1")) + "  \n", "/abs/page?x=1" },
        { " item/2 ", "/feeds/item/2" },
    };
    for (const Case& c : cases) {
        const QByteArray html = RssTranscoder::transcode("<rss><item><link>" + c.link + "</link></item></rss>", feed);
        transtest::onEngineThread([&] {
            QWebPage page;
            bool finished = false;
            QObject::connect(&page, &QWebPage::loadFinished, [&](bool) { finished = true; });
            // The feed's address is passed as the base, since the content itself comes from memory
            // and has no address of its own.
            page.mainFrame()->setContent(html, "text/html", feed);
            transtest::serveUntil([&] { return finished; });
            // Reset before the click, or the second wait would end at once on the first load.
            finished = false;
            page.mainFrame()->findFirstElement("a").evaluateJavaScript("this.click()");
            transtest::serveUntil([&] { return finished; });
        });
        // Without this a link that never opened would pass, as there would be no log line to
        // examine for a referrer.
        bool seen = false;
        for (const std::string& line : peer.requests()) {
            if (line.find("\"path\": \"" + std::string(c.path) + "\"") == std::string::npos)
                continue;
            seen = true;
            EXPECT_EQ(QString::fromStdString(line).indexOf("referer", 0, Qt::CaseInsensitive), -1) << line;
        }
        EXPECT_TRUE(seen) << c.path;
    }
}

} // namespace
