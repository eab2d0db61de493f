/*
 * Feeds hand-written recoded streams to RecodedPageTranscoder and checks the HTML that comes out,
 * mostly by having the engine parse it and questioning the loaded document by script. Judging the
 * parsed result leaves the transcoder free in how it writes its markup; raw output is compared
 * only where the exact bytes matter. Many streams are fed both whole and in single bytes, or only
 * in single bytes, to show that state survives between feeds. The last test goes further: it
 * renders a page, submits its form and reads the peer's request log.
 */
#include "tests/hooks/RecodedTestSupport.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

// Tag codes of the format's dictionary used below.
enum : int { A = 3, B = 8, Body = 13, Form = 31, Input = 46, Meta = 54, P = 61, Script = 66, Style = 72 };
// Added to a tag's code to make its end tag, so A + End is 131. A start tag's attributes are
// closed by a 0 byte, hence the 0 after the tag codes below.
constexpr int End = 128;

namespace {

using namespace hookstest;

// A 'B' string: 16-bit units, low byte first, closed by FF FF, so 0x5317 becomes 42 17 53 FF FF. A
// character above 0xFFFF has to be passed as its two surrogates.
QByteArray stringB(std::initializer_list<uint16_t> units)
{
    QByteArray out(1, 'B');
    for (uint16_t u : units) {
        out.append(char(u & 0xFF));
        out.append(char(u >> 8));
    }
    return out + Bytes{0xFF, 0xFF}.bytes;
}

QString bodyOf(const QByteArray& html)
{
    return parsed(html, "document.body.innerHTML");
}

// Each recoded stream, fed whole and one byte per piece, gives the same markup.
TEST(RecodedPage, TokenTable)
{
    struct Case {
        const char* what;
        QByteArray recoded;
        const char* body;
    };
    // Numbers are stored low byte first: 2C 01 is 300. Colours are too, in four bytes: 40 80 FF 00
    // gives #FF8040. All four zero means #transparent, while a top byte alone gives #000000. The
    // meaning of a code depends on where it stands: inside a start tag 254 introduces a named
    // attribute, outside one a named end tag, and 1 is the checked flag inside a tag but starts
    // text outside. A tag with an invalid name vanishes along with its attributes, whereas an
    // invalid attribute name costs only that attribute.
    const Case cases[] = {
        { "dictionary start and end tag", Bytes{A, 0, A + End}.bytes, "<a></a>" },
        { "colour zero", Bytes{A, 96, 0, 0, 0, 0, 0, A + End}.bytes, "<a color=\"#transparent\"></a>" },
        { "colour low bytes", Bytes{A, 96, 0x40, 0x80, 0xFF, 0x00, 0, A + End}.bytes, "<a color=\"#FF8040\"></a>" },
        { "colour top byte only", Bytes{A, 96, 0, 0, 0, 0xFF, 0, A + End}.bytes, "<a color=\"#000000\"></a>" },
        { "number", Bytes{A, 64, 0x2C, 0x01, 0, A + End}.bytes, "<a border=\"300\"></a>" },
        { "char value", Bytes{A, 45, 0x41, 0, A + End}.bytes, "<a char=\"A\"></a>" },
        { "listed value", Bytes{A, 40, 0, 0, A + End}.bytes, "<a scope=\"yes\"></a>" },
        { "value past its list", Bytes{A, 32, 8, 0, A + End}.bytes, "<a align=\"\"></a>" },
        { "flag attribute", Bytes{Input, 1, 0}.bytes, "<input checked=\"\">" },
        { "skipped bytes", Bytes{0, 127, 128, B, 0, 0, 127, B + End, 128}.bytes, "<b></b>" },
        { "named tag and attribute", Bytes{2}.bytes + stringA("span") + Bytes{254}.bytes + stringA("data-x")
                  + stringA("1") + Bytes{0, 254}.bytes + stringA("span"),
            "<span data-x=\"1\"></span>" },
        { "text forms", Bytes{P, 0, 1}.bytes + stringA("x\xE9") + Bytes{1}.bytes + stringB({0x5317})
                  + Bytes{1, 'C', 0xE5, 0x8C, 0x97, 0xFF, P + End, 0}.bytes,
            "<p>x\u00E9\u5317\u5317</p>" },
        { "invalid UTF-8 is empty", Bytes{B, 0, 1, 'C', 0xC3, 0x28, 0xFF, B + End}.bytes, "<b></b>" },
        { "escaped text", Bytes{B, 0, 1}.bytes + stringA("<i>&amp;</i>") + Bytes{B + End}.bytes,
            "<b>&lt;i&gt;&amp;amp;&lt;/i&gt;</b>" },
        { "invalid names dropped", Bytes{2}.bytes + stringA("x y") + Bytes{254}.bytes + stringA("a\"b") + stringA("v")
                  + Bytes{0, B, 254}.bytes + stringA("on click") + stringA("v") + Bytes{0, B + End}.bytes,
            "<b></b>" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bodyOf(transcodeWhole(c.recoded)), QString::fromUtf8(c.body)) << c.what;
        // Single bytes put a feed boundary inside every multi-byte token, so a half-read one has
        // to be kept for the next call.
        EXPECT_EQ(bodyOf(transcodeByteByByte(c.recoded)), QString::fromUtf8(c.body)) << c.what << " (byte by byte)";
    }
}

TEST(RecodedPage, BStringTerminatorNeedsAThirdByte)
{
    const QByteArray tail = Bytes{1, 'B', 0x41, 0x00, 0xFF, 0xFF}.bytes;
    // The stream ends on FF FF, and even finish() does not release the text. The extra 0 in the
    // next check completes the string and adds no output of its own.
    EXPECT_EQ(transcodeWhole(tail), QByteArray());
    EXPECT_EQ(transcodeWhole(tail + Bytes{0}.bytes), QByteArray("A"));
    EXPECT_EQ(transcodeByteByByte(tail + Bytes{0}.bytes), QByteArray("A"));
}

TEST(RecodedPage, UnknownStringFormLeavesTheRestButTheDocumentEnds)
{
    // 'Q' is no known string form, so reading stops there: the text before it is kept and the B
    // tag after it never appears.
    const QByteArray recoded = Bytes{P, 0, 1}.bytes + stringA("kept") + Bytes{1, 'Q', 'x', 0xFF, B, 0}.bytes;
    EXPECT_EQ(bodyOf(transcodeWhole(recoded)), QString("<p>kept</p>"));
}

TEST(RecodedPage, DoctypeSetsTheModeItsIdentifiersGive)
{
    struct Case {
        QByteArray doctype;
        const char* mode;
    };
    // Code 89 is followed by three strings: name, public identifier, system identifier. The two
    // 4.01 Transitional rows differ only in the system identifier, and its absence alone turns on
    // quirks mode. The last row has no doctype at all.
    const Case cases[] = {
        { Bytes{89}.bytes + stringA("html") + stringA("") + stringA(""), "CSS1Compat" },
        { Bytes{89}.bytes + stringA("html") + stringA("-//W3C//DTD HTML 3.2 Final//EN") + stringA(""), "BackCompat" },
        { Bytes{89}.bytes + stringA("html") + stringA("-//W3C//DTD HTML 4.01 Transitional//EN")
                + stringA("http://www.w3.org/TR/html4/loose.dtd"),
            "CSS1Compat" },
        { Bytes{89}.bytes + stringA("html") + stringA("-//W3C//DTD HTML 4.01 Transitional//EN") + stringA(""),
            "BackCompat" },
        { Bytes{P, 0}.bytes, "BackCompat" },
    };
    for (const Case& c : cases) {
        const QByteArray html = transcodeByteByByte(c.doctype + Bytes{P, 0}.bytes);
        EXPECT_EQ(parsed(html, "document.compatMode"), QString(c.mode)) << html.constData();
    }
    // A quote or ">" inside the identifier would end it early in the markup, so both are dropped:
    // -//A//"x> reads back as -//A//x, and the system identifier stays intact.
    const QByteArray html = transcodeWhole(Bytes{89}.bytes + stringA("html") + stringA("-//A//\"x>") + stringA("s"));
    EXPECT_EQ(parsed(html, "document.doctype.publicId + '|' + document.doctype.systemId"), QString("-//A//x|s"));
}

TEST(RecodedPage, MarkupInValuesAndScriptTextStaysWhereItWas)
{
    // The value holds what would close the attribute and open a script. It must come back whole as
    // the title, with no script element in the document.
    const QByteArray value = Bytes{A, 146}.bytes + stringA("\"><script>x()</script>") + Bytes{0, A + End}.bytes;
    const QByteArray html = transcodeWhole(value);
    EXPECT_EQ(parsed(html, "document.scripts.length + '|' + document.querySelector('a').title"),
        QString("0|\"><script>x()</script>"));

    const QByteArray script = Bytes{Script, 0, 1}.bytes
        + stringA("window.s = '</script><b>x</b>'; window.t = '</SCRIPT >';") + Bytes{Script + End}.bytes;
    // One script element and unchanged strings show that the text neither ended the element early
    // nor altered what the script sees, even for the end tag in capitals with a space.
    EXPECT_EQ(parsed(transcodeWhole(script), "document.scripts.length + '|' + window.s + '|' + window.t"),
        QString("1|</script><b>x</b>|</SCRIPT >"));
    // Other raw text: only the element's own end is split.
    const QByteArray style = Bytes{Style, 0, 1}.bytes + stringA("p{} /* </style> & <b> */") + Bytes{Style + End}.bytes;
    // The backslash that splits the end tag stays visible here, as nothing in a style element
    // unescapes it. The other markup characters pass unchanged.
    EXPECT_EQ(parsed(transcodeWhole(style), "document.querySelectorAll('style').length + '|' +"
                                             "document.querySelector('style').textContent"),
        QString("1|p{} /* <\\/style> & <b> */"));
}

TEST(RecodedPage, DocumentWriteIsParsedBeforeTheNextRecodedToken)
{
    const QByteArray recoded = Bytes{Script, 0, 1}.bytes + stringA("document.write('<i>w</i>');")
        + Bytes{Script + End, B, 0}.bytes + stringA("") + Bytes{B + End}.bytes;
    // The replace removes the script element should it be in the body, leaving what it wrote and
    // the tag that follows, in that order.
    EXPECT_EQ(parsed(transcodeByteByByte(recoded), "document.body.innerHTML.replace(/<script>.*<\\/script>/, '')"),
        QString("<i>w</i><b></b>"));
}

// Non-ASCII text before the charset is known: references the engine reads back.
TEST(RecodedPage, AsciiWithReferencesUntilTheCharsetIsKnown)
{
    const QByteArray recoded = Bytes{P, 146}.bytes + stringB({0x5317}) + Bytes{0, 1}.bytes + stringB({0x5317, 0xD83D, 0xDE00})
        + Bytes{P + End, Script, 0, 1}.bytes + stringB({'v', '=', '\'', 0x5317, '\''}) + Bytes{Script + End}.bytes;
    const QByteArray html = transcodeWhole(recoded);
    // Pure ASCII reads the same in whichever ASCII-based charset the engine settles on.
    for (char c : html)
        EXPECT_LT(uchar(c), 0x80u);
    // Character references are not decoded inside a script, so there the character has to be a
    // JavaScript escape.
    EXPECT_TRUE(html.contains("\\u5317")) << html.constData();
    // The title gives the first character, the paragraph the next two, with the surrogate pair
    // joined into one, and the script variable the last.
    EXPECT_EQ(parsed(html, "document.querySelector('p').title + document.querySelector('p').textContent + v"),
        QString::fromUtf8("北北😀北"));
}

TEST(RecodedPage, MetaCharsetSwitchesTheOutputAndTheDocument)
{
    const QByteArray meta = Bytes{Meta, 254}.bytes + stringA("content") + stringA("text/html; CHARSET = 'gbk'") + Bytes{0}.bytes;
    const QByteArray text = Bytes{P, 0, 1}.bytes + stringB({0x5317, 0x20AC}) + Bytes{P + End}.bytes;
    RecodedPageTranscoder transcoder({}, true);
    // Both parts go in with one feed, so the switch has to take effect in the middle of a call,
    // for the text right behind the meta.
    const QByteArray html = transcoder.feed(meta + text);
    EXPECT_EQ(transcoder.charset().toLower(), QByteArray("gbk"));
    // B1 B1 is 0x5317 in GBK: raw bytes now, no longer a reference.
    EXPECT_TRUE(html.contains("\xB1\xB1")) << html.toHex().constData();
    EXPECT_EQ(parsed(html, "document.characterSet + '|' + document.querySelector('p').textContent"),
        QString::fromUtf8("GBK|北€"));

    struct Case {
        const char* what;
        QByteArray recoded;
        const char* response;
        const char* charset;
    };
    // A meta without the equals sign settles nothing, so a later one still counts. Once the body
    // has begun a meta is ignored, and a charset given by the response is kept over the meta's.
    const Case cases[] = {
        { "no equals sign, then a later meta",
            Bytes{Meta, 254}.bytes + stringA("content") + stringA("text/html; charset gbk") + Bytes{0, Meta, 254}.bytes
                + stringA("content") + stringA("text/html; charset=big5") + Bytes{0}.bytes,
            "", "Big5" },
        { "after body", Bytes{Body, 0, Meta, 254}.bytes + stringA("content") + stringA("text/html; charset=gbk") + Bytes{0}.bytes,
            "", "" },
        { "the response's charset wins", meta, "utf-8", "utf-8" },
    };
    for (const Case& c : cases) {
        RecodedPageTranscoder t(QByteArray(c.response), true);
        const QByteArray out = t.feed(c.recoded);
        EXPECT_EQ(t.charset().toLower(), QByteArray(c.charset).toLower()) << c.what;
        // The parsed helper passes no charset to the engine, so the comparison only makes sense
        // where the response gave none. There the engine must end up in gbk or big5 exactly when
        // the transcoder found a charset; otherwise the bytes and their reading would disagree.
        if (!*c.response) {
            const QString engine = parsed(out, "document.characterSet").toLower();
            EXPECT_EQ(engine == "gbk" || engine == "big5", *c.charset != 0) << c.what << " " << engine.toStdString();
        }
    }
}

} // namespace

namespace {

using namespace hookstest;

// A recoded form in a GBK page posts GBK bytes to the loopback peer, and its
// text renders as the characters it was.
TEST(RecodedPageOnThePeer, FormsPostInThePagesCharset)
{
    testsupport::TempDir dir;
    testsupport::HttpPeer peer;
    ASSERT_TRUE(peer.start(dir.path() + "/peer.log")) << peer.error();
    const QByteArray recoded = Bytes{Meta, 254}.bytes + stringA("content") + stringA("text/html; CHARSET = 'gbk'")
        + Bytes{0, Body, 0, P, 0, 1}.bytes + stringB({0x5317, 0x4EAC}) + Bytes{P + End, Form, 254}.bytes
        + stringA("action") + stringA("/post") + Bytes{38, 1, 0, Input, 134}.bytes + stringA("q") + Bytes{148}.bytes
        + stringB({0x5317}) + Bytes{0, Form + End, Body + End}.bytes;
    const QByteArray html = transcodeByteByByte(recoded);
    QString text;
    QImage image(200, 60, QImage::Format_ARGB32);
    transtest::onEngineThread([&] {
        QWebPage page;
        page.setViewportSize(QSize(200, 60));
        bool finished = false;
        QObject::connect(&page, &QWebPage::loadFinished, [&](bool) { finished = true; });
        // The peer's address as base sends the form's relative action, /post, to the peer.
        page.mainFrame()->setContent(html, "text/html", QUrl(QString::fromStdString(peer.url("/page"))));
        transtest::serveUntil([&] { return finished; });
        text = page.mainFrame()->evaluateJavaScript("document.characterSet + '|' + document.querySelector('p').textContent").toString();
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            page.mainFrame()->render(&painter);
        }
        // Still true from the first load; without the reset the wait after submit() would return
        // before the request was made.
        finished = false;
        page.mainFrame()->evaluateJavaScript("document.forms[0].submit()");
        transtest::serveUntil([&] { return finished; });
    });
    EXPECT_EQ(text, QString::fromUtf8("GBK|北京"));
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qGray(image.pixel(x, y)) < 128;
    // Counts pixels darker than mid-grey on an image filled with white, so an empty rendering
    // gives 0.
    EXPECT_GT(inked, 20); // the glyphs, not nothing
    bool posted = false;
    // The flag is needed because the check inside the loop would pass unnoticed if no POST had
    // been logged.
    for (const std::string& line : peer.requests())
        if (line.find("\"POST\", \"path\": \"/post\"") != std::string::npos) {
            posted = true;
            // The character 0x5317 is B1 B1 in GBK; posted as UTF-8 it would read %E5%8C%97.
            EXPECT_NE(line.find("q=%B1%B1"), std::string::npos) << line;
        }
    EXPECT_TRUE(posted);
}

} // namespace
