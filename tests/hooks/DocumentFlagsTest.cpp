/*
 * Checks how a main document is classed as mobile, internal or small, and which values from the
 * proxy's headers end up on its frame record. A table tests the classifier alone on address, type
 * and length. The live tests build a peer address that carries body, type and header fields in its
 * query, load it on the engine thread, and read the record of the frame afterwards. The rest
 * covers viewport metas, XHTML read as HTML, and the header that stops rewrites during loading.
 */
#include "engine/page/FrameRecord.h"
#include "engine/page/ViewportMeta.h"
#include "hooks/DocumentClassifier.h"
#include "tests/hooks/HooksTestSupport.h"
#include <QUrlQuery>

// Mobile, internal and small pages, and the proxy's values on the record.
namespace {

using namespace hookstest;

TEST(DocumentClassifier, AddressTypeAndLengthClassifyTheMainDocument)
{
    DocumentClassifier lists { { "http://touch.example/" }, { ".wap.example" } };
    const uint8_t mobile = FrameRecord::MobilePage, internal = FrameRecord::InternalPage, small = FrameRecord::SmallPage;
    // Small means a length from 1 to 2999: 3000, 0, an empty value and "x" do not count. An m.
    // host sent as text/xml is not mobile, yet mobi. and Mobile. hosts stay mobile with other
    // types. The ext: rows and the empty address are not marked small even at length 100.
    const struct {
        const char* address;
        const char* type;
        const char* length;
        uint8_t flags;
        bool xhtml;
    } rows[] = {
        { "http://m.site/", "text/html", "", mobile, true },
        { "HTTP://M.site/", "text/html", "", mobile, true },
        { "http://m.site/", "application/xhtml+xml", "", mobile, true },
        { "http://m.site/", "text/xml", "", 0, false },
        { "http://m.site/", "text/xml", "100", small, false },
        { "http://x.site/", "application/vnd.wap.xhtml+xml", "", mobile, true },
        { "http://wap.site/", "text/html", "", mobile, true },
        { "http://3g.site/", "text/html", "", mobile, true },
        { "http://mobi.site/", "text/xml", "", mobile, false },
        { "http://Mobile.site/", "text/plain", "", mobile, false },
        { "http://touch.example/a", "text/html", "", mobile, false },
        { "http://a.wap.example/", "text/html", "", mobile, false },
        { "http://www.site/", "text/html", "2999", small, false },
        { "http://www.site/", "text/html", "1", small, false },
        { "http://www.site/", "text/html", "3000", 0, false },
        { "http://www.site/", "text/html", "0", 0, false },
        { "http://www.site/", "text/html", "", 0, false },
        { "http://www.site/", "text/html", "x", 0, false },
        { "ext:lp:lp_navi", "application/xhtml+xml", "100", uint8_t(mobile | internal), false },
        { "EXT:x", "text/html", "", uint8_t(mobile | internal), false },
        { "", "text/html", "100", mobile, false },
    };
    for (const auto& row : rows) {
        const auto result = lists.classify(QLatin1String(row.address), QLatin1String(row.type), QByteArray(row.length));
        // The casts make a failure print the flags as plain numbers instead of characters.
        EXPECT_EQ(int(result.flags), int(row.flags)) << row.address << " " << row.type << " " << row.length;
        EXPECT_EQ(result.xhtmlMobile, row.xhtml) << row.address << " " << row.type;
    }
}

class DocumentFlagsTest : public HooksPeerTest {
protected:
    // A page of the peer at any host, with its body and header fields.
    QUrl page(const char* host, const QString& body, const QStringList& fields = {}, const char* type = "text/html") const
    {
        QUrl out(QStringLiteral("http://%1/hk/page").arg(QLatin1String(host)));
        QUrlQuery query;
        query.addQueryItem("type", QLatin1String(type));
        // Markup may hold &, = and #, so it is encoded before it goes into the query. Otherwise it
        // would be cut into separate fields.
        query.addQueryItem("body", QString::fromLatin1(QUrl::toPercentEncoding(body)));
        // Each header field becomes its own "h" item, so the key may repeat.
        for (const QString& field : fields)
            query.addQueryItem("h", QString::fromLatin1(QUrl::toPercentEncoding(field)));
        out.setQuery(query);
        return out;
    }
};

TEST_F(DocumentFlagsTest, MarkupAndAddressesMarkMobilePagesLive)
{
    proxied();
    // The content type in an http-equiv meta is compared with case, while the name mobileoptimized
    // also counts in lower case and with empty content. Metas after the body or added by a script
    // still mark the page, so the flag can arrive late in the load.
    const struct {
        const char* name;
        const char* host;
        QString body;
        const char* type;
        bool mobile;
    } rows[] = {
        { "plain", "www.test", "<p>desktop</p>", "text/html", false },
        { "phone address", "m.test", "<p>m</p>", "text/html", true },
        { "phone address, XML", "m.test", "<r/>", "text/xml", false },
        { "doctype", "www.test", "<!DOCTYPE html PUBLIC \"-//WAPFORUM//DTD XHTML Mobile 1.0//EN\" \"x\"><p>d</p>", "text/html", true },
        { "http-equiv", "www.test", "<meta http-equiv='Content-Type' content='application/xhtml+xml; charset=utf-8'><p>e</p>", "text/html", true },
        { "http-equiv, other case", "www.test", "<meta http-equiv='Content-Type' content='Application/XHTML+xml'><p>e</p>", "text/html", false },
        { "MobileOptimized", "www.test", "<meta name='mobileoptimized' content=''><p>o</p>", "text/html", true },
        { "meta after the body", "www.test", "<body><p>late</p><meta name='MobileOptimized' content='240'></body>", "text/html", true },
        { "meta a script adds", "www.test",
            "<body><script>var m = document.createElement('meta'); m.name = 'MobileOptimized'; m.content = '1';"
            "document.head.appendChild(m);</script></body>", "text/html", true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        transtest::onEngineThread([&] {
            Page run;
            // An ASSERT that fails here ends only this lambda, so the remaining rows are still
            // tried.
            ASSERT_TRUE(run.load(page(row.host, row.body, {}, row.type)));
            // The record is looked up after the load has ended, once late metas have had their
            // effect.
            const FrameRecord* record = FrameRecords::instance().current(run.frame());
            ASSERT_TRUE(record);
            EXPECT_EQ(record->has(FrameRecord::MobilePage), row.mobile);
        });
    }
}

TEST_F(DocumentFlagsTest, AnXhtmlDocumentIsReadAsHtmlWithoutParseErrors)
{
    // Declared outside the engine block so that the types noted during the load can be read after
    // it.
    RoleLog log;
    transtest::onEngineThread([&] {
        Page run;
        // Not well-formed XML: the XML parser would show an error instead.
        ASSERT_TRUE(run.load(url("/hk/page?type=application/xhtml%2Bxml&body=%3Cp%3Eone%3Cbr%3Etwo")));
        // simplified() turns the line break made by <br> into one space, hence "one two".
        EXPECT_EQ(run.frame()->toPlainText().simplified(), QLatin1String("one two"));
    });
    // Without this mark an empty log would pass, because the loop would compare nothing.
    bool seen = false;
    for (auto it = log.types.constBegin(); it != log.types.constEnd(); ++it) {
        if (it.key().contains(QLatin1String("application/xhtml"))) {
            seen = true;
            EXPECT_EQ(it.value(), QLatin1String("text/html"));
        }
    }
    EXPECT_TRUE(seen);
}

TEST_F(DocumentFlagsTest, ContentLengthMarksSmallPages)
{
    // The two sides of the limit, this time with the length sent by the peer: 2999 is marked small
    // and 3000 is not.
    for (int length : { 2999, 3000 }) {
        transtest::onEngineThread([&] {
            Page run;
            ASSERT_TRUE(run.load(url("/hk/page?body=%3Cp%3Es%3C/p%3E&cl=" + std::to_string(length))));
            const FrameRecord* record = FrameRecords::instance().current(run.frame());
            ASSERT_TRUE(record);
            EXPECT_EQ(record->has(FrameRecord::SmallPage), length == 2999) << length;
        });
    }
}

TEST_F(DocumentFlagsTest, OnlyANamelessMetaWithAWidthActsAsTheViewport)
{
    // The meta needs the lower-case key "width" and must have no name: 'Width=320' is not taken.
    const struct {
        const char* meta;
        bool viewport;
    } rows[] = {
        { "<meta content='width=320'>", true },
        { "<meta name='other' content='width=320'>", false },
        { "<meta content='Width=320'>", false },
    };
    for (const auto& row : rows) {
        transtest::onEngineThread([&] {
            Page run;
            ASSERT_TRUE(run.load(url("/hk/page?body=" + QUrl::toPercentEncoding(QLatin1String(row.meta)).toStdString())));
            const ViewportMeta meta = ViewportMeta::fromFrame(run.frame());
            EXPECT_EQ(meta.present, row.viewport) << row.meta;
            if (row.viewport)
                EXPECT_EQ(meta.width, 320);
        });
    }
    // The has-field tells that the key was present and the other holds its value, so "no" gives
    // true and then false. The key is matched with case.
    EXPECT_TRUE(ViewportMeta::parse(QStringLiteral("vq-user-scalable=no")).hasVqUserScalable);
    EXPECT_FALSE(ViewportMeta::parse(QStringLiteral("vq-user-scalable=no")).vqUserScalable);
    EXPECT_FALSE(ViewportMeta::parse(QStringLiteral("VQ-user-scalable=no")).hasVqUserScalable);
}

TEST_F(DocumentFlagsTest, SubframesFollowTheMainFrame)
{
    proxied();
    transtest::onEngineThread([&] {
        Page run;
        // By its own address this page would not be mobile, as the "plain" row above shows. The
        // flag it gets therefore comes from the main frame at m.test.
        const QUrl inner = page("www.test", "<p>inner</p>");
        ASSERT_TRUE(run.load(page("m.test", "<iframe src='" + QString::fromLatin1(inner.toEncoded()) + "'></iframe>")));
        ASSERT_EQ(run.frame()->childFrames().size(), 1);
        const FrameRecord* sub = FrameRecords::instance().current(run.frame()->childFrames().at(0));
        ASSERT_TRUE(sub);
        EXPECT_TRUE(sub->has(FrameRecord::MobilePage));
        EXPECT_FALSE(sub->has(FrameRecord::InternalPage));
    });
}

TEST_F(DocumentFlagsTest, TheProxyHeadersReachTheRecord)
{
    transtest::onEngineThread([&] {
        Page run;
        // The address names the peer's own host and port, so this load needs no proxy.
        // "ProxyRecoded: 0" still sets proxyRecoded: the header's presence counts, not its value.
        ASSERT_TRUE(run.load(page(("127.0.0.1:" + std::to_string(m_peer.port())).c_str(), "<p>x</p>",
            { "ProxyRecoded: 0", "vqm-data-mode: 2", "pageinfo: next=/2" })));
        const FrameRecord* record = FrameRecords::instance().current(run.frame());
        ASSERT_TRUE(record);
        EXPECT_TRUE(record->proxyRecoded);
        EXPECT_EQ(record->dataMode, QLatin1String("2"));
        EXPECT_EQ(record->pageInfo, QLatin1String("next=/2"));
        EXPECT_FALSE(record->has(FrameRecord::ProxyExecJS));
        ASSERT_TRUE(run.load(page(("127.0.0.1:" + std::to_string(m_peer.port())).c_str(), "<p>y</p>")));
        // The record is looked up again for the new document. Its response has none of the fields,
        // so nothing of the first page's values may remain.
        record = FrameRecords::instance().current(run.frame());
        EXPECT_FALSE(record->proxyRecoded);
        EXPECT_TRUE(record->dataMode.isEmpty());
    });
}

TEST_F(DocumentFlagsTest, ProxyExecJsStopsRewritesWhileTheDocumentLoads)
{
    // The first script rewrites the page while it is still loading, by document.write and by
    // innerHTML. The second waits for onload and appends.
    const QString body = QStringLiteral(
        "<div id=d>kept</div><script>document.write('<p id=w>written</p>');"
        "document.getElementById('d').innerHTML = 'changed';</script>"
        "<script>window.onload = function () { document.getElementById('d').innerHTML += '+after'; };</script>");
    for (bool marked : { true, false }) {
        transtest::onEngineThread([&] {
            Page run;
            const QStringList fields = marked ? QStringList { "Proxy-Exec-JS: 1" } : QStringList {};
            ASSERT_TRUE(run.load(page(("127.0.0.1:" + std::to_string(m_peer.port())).c_str(), body, fields)));
            const QString text = run.eval("document.getElementById('d').innerHTML + '|' + !!document.getElementById('w')").toString();
            // When marked, both early rewrites are dropped, so "kept" stays and there is no #w,
            // but the onload change still works: kept+after|false. Unmarked, all of them take
            // effect: changed+after|true.
            EXPECT_EQ(text, marked ? QLatin1String("kept+after|false") : QLatin1String("changed+after|true"));
        });
    }
}

} // namespace
