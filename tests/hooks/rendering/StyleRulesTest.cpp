/*
 * Loads small pages into the engine, lets the rendering hooks rewrite their inline styles, and
 * compares the resulting computed styles, sizes and colours with expected values. Page tests run
 * on the engine thread, mostly through HookedPage, which hands the hooks their settings before the
 * load; css and colourOf then read the result back. The two tests after inlineStyles compare a
 * whole page's styles instead, one run's outcome against that of a later, fuller run over the same
 * page. Two tests go to StylePass directly, one to feed it hand-made inputs and one to check its
 * colour parser.
 */
#include "engine/network/RequestRoles.h"
#include "engine/page/VisitedLinks.h"
#include "hooks/rendering/PageRenderingHooks.h"
#include "hooks/rendering/StylePass.h"
#include "tests/engine/network/PageRun.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <QFocusEvent>
#include <QWebElement>
#include <QWebSettings>
#include <gtest/gtest.h>

namespace {

using namespace enginetest;

// Reads the value after the cascade, so whatever the page's sheets, its inline styles and the pass
// contributed is already resolved. The first match in document order is taken; a selector that
// matches nothing yields an empty string, so a mistyped id shows as a failed comparison.
QString css(QWebFrame* frame, const char* selector, const char* property)
{
    return frame->findFirstElement(QLatin1String(selector)).styleProperty(QLatin1String(property), QWebElement::ComputedStyle);
}

// Goes through the pass's own parser, so a computed rgb(0, 80, 180) comes back as FF0050B4, alpha
// first. Digits are not padded: a fully transparent colour reads as 0, while "none" means the text
// did not parse.
QString colourOf(QWebFrame* frame, const char* selector)
{
    const auto colour = StylePass::parseCssColour(css(frame, selector, "color"));
    return colour ? QString::number(*colour, 16).toUpper() : QStringLiteral("none");
}

// The tests give the settings by position: with 0 as the first value underlines are taken away,
// with 1 they are kept and put on links, and the second value turns the night colours on.
struct HookedPage : PageRun {
    explicit HookedPage(PageRenderingHooks::Settings settings = {})
    {
        // The viewport gets its size before any load, so layout has known dimensions, and the
        // settings that follow are in place when the first pass runs.
        page->setViewportSize(QSize(600, 400));
        PageRenderingHooks::of(*page).setSettings(settings);
    }
    QWebFrame* frame() const { return page->mainFrame(); }
    // Changes the settings of a page that is already loaded. NightTextColoursAndDayRestores reads
    // the colours straight after this call, with no runPasses() between, so the change has to
    // reach the page within the call.
    void settings(PageRenderingHooks::Settings settings) { PageRenderingHooks::of(*page).setSettings(settings); }
    // Markup of an own page, loaded as the engine window loads its pages: once
    // the link hooks are installed, an unmarked move to an "ext:" address is a
    // script's navigation and is refused.
    bool setOwnHtml(const QString& html, const QUrl& base)
    {
        // The mark names this frame and this address, and has to be made before the load starts.
        RequestRoles::instance().markOwnLoad(frame(), base);
        return setHtml(html, base);
    }
};

TEST(StyleRules, CheckBoxesAreOneEmSquareAndAtLeastTwelvePixels)
{
    transtest::onEngineThread([] {
        HookedPage run;
        ASSERT_TRUE(run.setHtml("<input id=a type=checkbox style='font-size:12px'>"
                                "<input id=b type=checkbox style='font-size:13px'>"
                                "<input id=c type=radio style='font-size:20px'>"
                                "<input id=d type=checkbox style='font-size:8px;width:30px!important'>",
            QUrl("http://rules.test/")));
        EXPECT_EQ(run.frame()->findFirstElement("#a").geometry().size(), QSize(12, 12));
        EXPECT_EQ(run.frame()->findFirstElement("#b").geometry().size(), QSize(13, 13));
        EXPECT_EQ(run.frame()->findFirstElement("#c").geometry().size(), QSize(20, 20));
        // One em is 8px here, so the size is raised to the floor of 12px. The page's own width of
        // 30px is inline and important, and must still lose.
        EXPECT_EQ(run.frame()->findFirstElement("#d").geometry().size(), QSize(12, 12));
    });
}

TEST(StyleRules, OverlaysHideAndFixedBarsJoinTheFlow)
{
    transtest::onEngineThread([] {
        HookedPage run;
        ASSERT_TRUE(run.setHtml("<div id=over style='position:absolute;z-index:9999999'>o</div>"
                                "<div id=stat style='z-index:9999999'>s</div>"
                                "<style>#bar{position:fixed!important;z-index:10!important}</style><div id=bar>b</div>"
                                "<div id=auto style='position:fixed'>a</div>"
                                "<div id=zero style='position:fixed;z-index:0'>z</div>"
                                "<div id=edge style='position:relative;z-index:5000000'>e</div>",
            QUrl("http://rules.test/")));
        QWebFrame* f = run.frame();
        EXPECT_EQ(css(f, "#over", "display"), "none");
        // Same z-index as the hidden element, but without a position: z-index has no effect on a
        // static element, so it is no overlay and stays visible.
        EXPECT_EQ(css(f, "#stat", "display"), "block");
        EXPECT_EQ(css(f, "#edge", "display"), "block");
        // The page's sheet declares this position as important, so the check passes only if what
        // the pass writes outranks an important author rule.
        EXPECT_EQ(css(f, "#bar", "position"), "absolute");
        // A fixed element is moved into the flow only when it has a z-index above zero: auto here
        // and 0 on the next line both leave it fixed.
        EXPECT_EQ(css(f, "#auto", "position"), "fixed");
        EXPECT_EQ(css(f, "#zero", "position"), "fixed");

        // When the rule stops applying, the page's own inline value is back.
        f->findFirstElement("#zero").setStyleProperty("z-index", "3");
        // The new z-index is set from the test, so a run is asked for explicitly before the
        // computed position is read.
        PageRenderingHooks::of(*run.page).runPasses();
        EXPECT_EQ(css(f, "#zero", "position"), "absolute");
        // Back at 0 the element leaves the rule again. The pass must put back the "fixed" it
        // replaced: merely dropping its own "absolute" would leave the element static, since no
        // sheet positions it.
        f->findFirstElement("#zero").setStyleProperty("z-index", "0");
        PageRenderingHooks::of(*run.page).runPasses();
        EXPECT_EQ(css(f, "#zero", "position"), "fixed");
        EXPECT_EQ(f->findFirstElement("#zero").styleProperty("position", QWebElement::InlineStyle), "fixed");
    });
}

TEST(StyleRules, LinkUnderlineSettingLinkColoursAndFocusRing)
{
    transtest::onEngineThread([] {
        const char* html = "<a id=link href='http://elsewhere.test/'>l</a>"
                           "<a id=bare>no href</a>"
                           "<span id=under style='text-decoration:underline'>u</span>"
                           "<span id=through style='text-decoration:line-through'>t</span>"
                           "<input id=field>";
        HookedPage off({ 0, false });
        ASSERT_TRUE(off.setHtml(html, QUrl("http://rules.test/")));
        EXPECT_EQ(css(off.frame(), "#under", "text-decoration"), "none");
        // Only the underline is taken away; another text decoration on a page's element has to
        // survive the setting.
        EXPECT_EQ(css(off.frame(), "#through", "text-decoration"), "line-through");
        EXPECT_EQ(css(off.frame(), "#link", "text-decoration"), "none");
        EXPECT_EQ(colourOf(off.frame(), "#link"), "FF0050B4");

        HookedPage on({ 1, false });
        ASSERT_TRUE(on.setHtml(html, QUrl("http://rules.test/")));
        // An anchor without an href is no link to the engine and would have no underline by
        // itself, so this one comes from the hooks.
        EXPECT_EQ(css(on.frame(), "#bare", "text-decoration"), "underline");
        EXPECT_EQ(css(on.frame(), "#under", "text-decoration"), "underline");

        // The page takes the focus before the field does: WebKit matches :focus only while the
        // frame itself is focused, so setFocus() alone would not bring the ring.
        QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
        on.page->event(&in);
        on.frame()->findFirstElement("#field").setFocus();
        EXPECT_EQ(css(on.frame(), "#field", "outline-offset"), "3px");
        EXPECT_EQ(css(on.frame(), "#field", "outline-width"), "2px");
        EXPECT_EQ(css(on.frame(), "#field", "outline-style"), "solid");
    });
}

TEST(StyleRules, NightTextColoursAndDayRestores)
{
    transtest::onEngineThread([] {
        HookedPage run({ 0, true });
        ASSERT_TRUE(run.setHtml("<style>#imp{color:#000!important}</style><body style='color:#000'>"
                                "<p id=black>b</p><p id=white style='color:#fff'>w</p>"
                                "<p id=grey style='color:#999'>g</p><p id=grey2 style='color:#a1a1a1'>g</p>"
                                "<p id=navy style='color:#000040'>n</p><a id=link href='http://x.test/'>l</a>"
                                "<p id=orange style='color:#ff7b00'>o</p>"
                                "<p id=faded style='color:rgba(255,123,0,.502)'>f</p><p id=imp>i</p>"
                                "<p id=child style='color:#fff'><span id=inner>inherits</span></p></body>",
            QUrl("http://rules.test/")));
        struct Case {
            const char* selector;
            const char* night;
            const char* day;
        };
        // The #black paragraph has no colour of its own and inherits the body's. Its expected
        // value depends on the page's colour being read, not one already rewritten: from 39414B,
        // whose blue of 75 lies above the dark limit of 64, the table would give 1A375F. The
        // #faded orange has alpha .502, which is 80 in hex, so it misses the entry for the opaque
        // orange. The #imp colour is important in the sheet and must be overridden all the same.
        const Case cases[] = {
            { "#black", "FF39414B", "FF000000" }, { "#white", "FF1A375F", "FFFFFFFF" },
            { "#grey", "FF384049", "FF999999" }, { "#grey2", "FF1A375F", "FFA1A1A1" },
            { "#navy", "FF39414B", "FF000040" }, { "#link", "FF284466", "FF0050B4" },
            { "#orange", "FF6F3F10", "FFFF7B00" }, { "#faded", "FF1A375F", "80FF7B00" },
            { "#imp", "FF39414B", "FF000000" }, { "#inner", "FF1A375F", "FFFFFFFF" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(colourOf(run.frame(), c.selector), c.night) << c.selector;
        // The switch is made on the loaded page, without a reload, so the day values that follow
        // can only come from undoing what the night run wrote.
        run.settings({ 0, false });
        for (const Case& c : cases)
            EXPECT_EQ(colourOf(run.frame(), c.selector), c.day) << c.selector;
        // The computed white would look right even if a priority were left behind in the
        // attribute, so the attribute itself is searched for it.
        EXPECT_FALSE(run.page->mainFrame()->findFirstElement("#white").attribute("style").contains("important"));
    });
}

TEST(StyleRules, LinksClickedOnThisPageTakeTheVisitedColour)
{
    transtest::onEngineThread([] {
        // The store is a single instance that outlives this test's pages, which is why the entries
        // made here are cleared at the end.
        VisitedLinks& links = VisitedLinks::instance();
        // What the link recorder leaves: a real click adds the ".click"
        // entry under the page, a script's click() only the address.
        links.addLink("http://rules.test/", "http://x.test/real");
        links.addLink("http://rules.test/", "http://x.test/real.click");
        links.addLink("http://rules.test/", "http://x.test/scripted");
        // A real click, but recorded under another page: the link's address alone must not give it
        // the visited colour on rules.test.
        links.addLink("http://other.test/", "http://x.test/elsewhere.click");
        const char* html = "<a id=real href='http://x.test/real'>r</a><a id=scripted href='http://x.test/scripted'>s</a>"
                           "<a id=elsewhere href='http://x.test/elsewhere'>e</a>";
        // Reads the value written in the element's style attribute instead of the computed one.
        // That tells a colour the pass wrote from one that a sheet supplies.
        auto inlineColour = [](QWebFrame* f, const char* id) {
            return f->findFirstElement(QLatin1String(id)).styleProperty("color", QWebElement::InlineStyle);
        };
        // By day an unvisited link needs no written colour, so its inline value is empty and the
        // computed one is the plain link colour, 0050B4 or rgb(0, 80, 180). At night the pass
        // writes 284466, which is rgb(40, 68, 102).
        for (bool night : { false, true }) {
            HookedPage run({ 0, night });
            ASSERT_TRUE(run.setHtml(html, QUrl("http://rules.test/")));
            EXPECT_EQ(colourOf(run.frame(), "#real"), night ? "FF500050" : "FF800080");
            // Written colours are what page scripts can read: the engine's
            // visited state of other links never shows in them.
            EXPECT_EQ(inlineColour(run.frame(), "#scripted"), night ? "rgb(40, 68, 102)" : "");
            EXPECT_EQ(inlineColour(run.frame(), "#elsewhere"), night ? "rgb(40, 68, 102)" : "");
            EXPECT_EQ(run.frame()->evaluateJavaScript("getComputedStyle(document.getElementById('scripted')).color").toString(),
                night ? "rgb(40, 68, 102)" : "rgb(0, 80, 180)");
        }
        links.clear();
    });
}

TEST(StyleRules, NightColoursOfTheOwnPages)
{
    transtest::onEngineThread([] {
        const char* html = "<div id=block onclick='1'><span id=in>a</span></div><div id=plain style='color:#f00'>b</div>";
        HookedPage navi({ 0, true });
        ASSERT_TRUE(navi.setOwnHtml(html, QUrl("ext:lp:lp_navi")));
        // The span has no handler of its own; the onclick of the div around it is enough to give
        // it the colour of clickable text. The #plain text has no such ancestor and gets the other
        // colour, in place of the page's red.
        EXPECT_EQ(colourOf(navi.frame(), "#in"), "FF6C7A8A");
        EXPECT_EQ(colourOf(navi.frame(), "#plain"), "FF424A52");
        HookedPage sidebar({ 0, true });
        // The address is in capitals on purpose, as own pages are recognised in any case. On the
        // sidebar even text that cannot be clicked takes the colour that the navigation page keeps
        // for clickable text.
        ASSERT_TRUE(sidebar.setOwnHtml(html, QUrl("EXT:LP:SL_SIDEBAR_ANDROID")));
        EXPECT_EQ(colourOf(sidebar.frame(), "#plain"), "FF6C7A8A");
    });
}

TEST(StyleRules, DayWithImagesOffInvertsTextOnItsOwnColour)
{
    transtest::onEngineThread([] {
        const char* html = "<div style='background:#101010'><p id=dark style='color:#000'>d</p></div>"
                           "<div style='background:#fff'><p id=light style='color:#000'>l</p></div>"
                           "<p id=none style='color:#f8f8f8'>on the white of the page</p>";
        // With images off, text is inverted when the channel differences to its background add up
        // to less than 200. Black on 101010 differs by 3 times 16, or 48, and turns white; black
        // on white differs by 765 and stays. The #none text has no background of its own and is
        // measured against the page's white: F8F8F8 differs by 21 and becomes 070707. With images
        // on, all three keep their colours.
        for (bool imagesOn : { false, true }) {
            HookedPage run;
            // Set before the load, so that the pass finds the images setting when it first runs
            // over this page.
            run.page->settings()->setAttribute(QWebSettings::AutoLoadImages, imagesOn);
            ASSERT_TRUE(run.setHtml(html, QUrl("http://rules.test/")));
            EXPECT_EQ(colourOf(run.frame(), "#dark"), imagesOn ? "FF000000" : "FFFFFFFF");
            EXPECT_EQ(colourOf(run.frame(), "#light"), "FF000000");
            EXPECT_EQ(colourOf(run.frame(), "#none"), imagesOn ? "FFF8F8F8" : "FF070707");
        }
    });
}

TEST(StyleRules, TinyImagesCollapseOnlyOnTheMakersImageHosts)
{
    transtest::onEngineThread([] {
        struct Case {
            const char* base;
            int height;
        };
        // The second host is matched by the suffix entry, the third by the prefix entry. QUrl
        // lower-cases host names, so the capitals of the third do not keep it from matching.
        const Case cases[] = {
            { "http://news.test/", 1 },
            { "http://img.brisenda.net/", 0 },
            { "http://PIC.brisenda.com/", 0 },
        };
        for (const Case& c : cases) {
            PageRun run;
            ASSERT_TRUE(run.setHtml("<img id=i height=1 width=5 src='data:image/gif;base64,R0lGODlhAQABAAAAACw='>"
                                    "<img id=j height=3 width=5 src='data:image/gif;base64,R0lGODlhAQABAAAAACw='>",
                QUrl(c.base)));
            // A pass of the test's own with hand-filled inputs, so the result rests on the two
            // host entries given here and not on what the hooks would pass in.
            StylePass pass;
            StylePass::Inputs in;
            in.tinyImageHostSuffixes = QStringList { "img.brisenda.net" };
            in.tinyImageHostPrefixes = QStringList { "pic.brisenda." };
            pass.run(*run.page->mainFrame(), in);
            EXPECT_EQ(css(run.page->mainFrame(), "#i", "height"), QString("%1px").arg(c.height)) << c.base;
            // Being on a listed host is not enough: an image 3 pixels high keeps its height on all
            // three pages.
            EXPECT_EQ(css(run.page->mainFrame(), "#j", "height"), "3px") << c.base;
        }
    });
}

TEST(StyleRules, CssColoursParse)
{
    struct Case {
        const char* text;
        std::optional<QRgb> colour;
    };
    // Alpha is scaled to 255 and rounded: 0.5 gives 127.5 and so 128, and .502 gives 128 as well.
    // A channel above 255 is clamped, but a negative one makes the text invalid. Fully transparent
    // is a valid colour with the value 0, which must stay distinct from nullopt, the answer for
    // text that is not understood, colour names such as red among it.
    const Case cases[] = {
        { "rgb(1, 2, 3)", qRgb(1, 2, 3) },
        { " rgb(1,2,3) ", qRgb(1, 2, 3) },
        { "rgba(255, 123, 0, 0.5)", qRgba(255, 123, 0, 128) },
        { "rgba(255, 123, 0, .502)", qRgba(255, 123, 0, 128) },
        { "rgba(1, 2, 3)", qRgb(1, 2, 3) },
        { "rgb(300, 0, 0)", qRgb(255, 0, 0) },
        { "transparent", 0u },
        { "rgba(0, 0, 0, 0)", 0u },
        { "red", std::nullopt },
        { "rgb(1, 2)", std::nullopt },
        { "rgb(1, 2, 3", std::nullopt },
        { "rgb(1, 2, 3))", std::nullopt },
        { "rgb(1, -2, 3)", std::nullopt },
        { "rgba(1, 2, 3, )", std::nullopt },
        { "rgb(1 2 3)", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(StylePass::parseCssColour(QLatin1String(c.text)), c.colour) << c.text;
}

} // namespace

namespace {

// Every element's inline style, its declarations sorted, a line each in
// document order.
std::string inlineStyles(QWebFrame* frame)
{
    QStringList styles;
    // Elements without a style get a line too, so two results also differ when an element is
    // missing or has moved, not just when a declaration changed.
    for (const QWebElement& e : frame->findAllElements(QStringLiteral("*"))) {
        QStringList declarations = e.attribute(QStringLiteral("style")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& d : declarations)
            d = d.simplified();
        // Two runs may write the same declarations in a different order. Sorting, after the spaces
        // are evened out, keeps that from counting as a difference.
        declarations.sort();
        styles << e.tagName() + QLatin1Char('#') + e.attribute(QStringLiteral("id")) + QLatin1Char(' ') + declarations.join(QLatin1Char(';'));
    }
    return styles.join(QLatin1Char('\n')).toStdString();
}

// A page the peer sends in parts, each once the test asks for it; between
// parts the pass goes on as at a load progress, over a document whose last
// elements are still open. Where the page cannot have changed what was
// walked, the load end goes on too; either way every element ends with what
// a run from scratch over the loaded page gives.
TEST(StyleRules, ElementsArrivingDuringTheLoadGetWhatARunFromScratchGives)
{
    // The network road hands the engine a first piece once it holds a few
    // kilobytes, and the first layout is told once the page shows enough
    // text: the first part has both.
    auto head = [](const char* css) {
        // The rule for div.e:empty makes an element's position depend on content still to come: a
        // div that has been opened but not filled matches it, and stops matching once its text
        // arrives.
        return std::string("<html><head><style>.bar{position:fixed;z-index:10} div.e:empty{position:fixed;z-index:3}"
                           " p.late{color:#777}")
            + css + "</style></head><body style='color:#000'><div id=early>e</div><div class=bar id=bar0>b</div><p>"
            + std::string(40000, 'x') + "</p>";
    };
    // The parts end inside elements that what follows changes: an empty
    // element, an open bar, a list with an item before the last.
    const char* traps = "<div class=bar id=bar1>b</div><ul><li id=a>a</li><!--part--><li id=b>b</li><!--part--></ul>"
                        "<div class=e id=e1><!--part-->text</div><div class=e id=e2></div><p class=late><span>s</span>"
                        "<!--part--></p><div class=bar id=bar2>b</div></body></html>";
    // In parts, each marker is a place where the peer stops until it is asked to continue. The
    // goesOn value is compared with wentOnAtLoadEnd(): true where the load end may carry on from
    // the elements already walked, false where something in the page could have changed them and
    // the walk has to start again.
    struct Case {
        const char* name;
        PageRenderingHooks::Settings settings;
        std::string parts;
        bool goesOn;
        std::vector<std::pair<const char*, const char*>> positions; // selector, computed position
    };
    // While #e1 was still empty it matched a fixed rule with z-index 3; its text arrives with the
    // next part, so it must end static, with anything written in between undone. #e2 stays empty
    // and ends absolute.
    const std::vector<std::pair<const char*, const char*>> trapped = { { "#bar0", "absolute" }, { "#bar1", "absolute" },
        { "#bar2", "absolute" }, { "#a", "static" }, { "#e1", "static" }, { "#e2", "absolute" } };
    const Case cases[] = {
        // A rule that counts later siblings but sets nothing the pass reads.
        { "bars and traps", {}, head("li:nth-last-child(2){margin-left:1px}") + "<!--part-->" + traps, true, trapped },
        // Colours written to the first elements would be inherited by the later ones.
        { "bars and traps at night", { 0, true }, head("") + "<!--part-->" + traps, false, trapped },
        // The engine matches it once the list has all its items.
        { "a sheet that counts later siblings", {}, head("li:nth-last-child(2){position:fixed;z-index:3}") + "<!--part-->" + traps,
            false, { { "#a", "absolute" }, { "#b", "static" } } },
        { "a style sheet after the first layout", {}, head("") + "<!--part--><style>#early{position:fixed;z-index:4}</style>" + traps,
            false, { { "#early", "absolute" }, { "#a", "static" } } },
        { "a script", {}, head("") + "<!--part--><script>document.getElementById('early').style.cssText="
                                   "'position:fixed;z-index:4'</script>" + traps,
            false, { { "#early", "absolute" }, { "#bar2", "absolute" } } },
        { "an event handler attribute", {}, head("") + "<i onclick=''>i</i><!--part-->" + traps, false, { { "#bar2", "absolute" } } },
        // The parser puts the bar in front of the open table it has walked.
        { "an element put before the walked ones", {}, head("") + "<table><tr><td>x</td></tr><!--part-->"
                                                                  "<div class=bar id=fostered>f</div></table>" + traps,
            false, { { "#fostered", "absolute" }, { "#bar2", "absolute" } } },
    };
    testsupport::TempDir root, logs;
    testsupport::HttpPeer peer;
    ASSERT_TRUE(peer.start(logs.file("requests.jsonl"), root.path(), { "--with", "hooks_behaviours" })) << peer.error();
    int page = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A number per case keeps the files apart: the empty files that release parts carry the
        // page's name, so a shared name would let one case's releases count for the next.
        const std::string name = "page" + std::to_string(++page) + ".html";
        ASSERT_TRUE(testsupport::writeBytes(QString::fromStdString(root.file(name)), QByteArray::fromStdString(c.parts)));
        // The first piece comes unasked, so there are as many releases as markers. The first case
        // has one marker after the head and four in the traps: five releases for six pieces.
        const int parts = int(QByteArray::fromStdString(c.parts).count("<!--part-->"));
        transtest::onEngineThread([&] {
            HookedPage run(c.settings);
            PageRenderingHooks& hooks = PageRenderingHooks::of(*run.page);
            run.page->mainFrame()->load(QUrl(QString::fromStdString(peer.url("/hk/inparts?file=" + name))));
            // The first layout (a paint brings it, as the tiles' do) and its
            // run, then each part once the last has been walked.
            ASSERT_TRUE(transtest::serveUntil([&] { return !run.frame()->findFirstElement(QStringLiteral("#bar0")).isNull(); }));
            run.render();
            // Waits until a run has covered some elements. Without that, the parts could arrive
            // before anything was walked and the load end would have nothing to go on from.
            ASSERT_TRUE(transtest::serveUntil([&] { return hooks.pass().coveredElements() > 0; }));
            for (int k = 1; k <= parts; ++k) {
                // Walks what has arrived before the next part is released, so that the run meets
                // the elements left open at the marker.
                hooks.goOn();
                ASSERT_TRUE(testsupport::writeBytes(QString::fromStdString(root.file(name + "." + std::to_string(k))), QByteArray()));
                // No events are served between the release and this count, so it still describes
                // the document without the new part. The growth awaited next is then the part's
                // own elements; the wait also ends if the load finishes.
                const int before = run.frame()->findAllElements(QStringLiteral("*")).count();
                ASSERT_TRUE(transtest::serveUntil([&] { return run.finished || run.frame()->findAllElements(QStringLiteral("*")).count() > before; }));
            }
            ASSERT_TRUE(transtest::serveUntil([&] { return run.finished; }));
            QWebFrame* f = run.frame();
            EXPECT_EQ(hooks.wentOnAtLoadEnd(), c.goesOn);
            for (const auto& [selector, position] : c.positions)
                EXPECT_EQ(css(f, selector, "position"), position) << selector;
            // Taken before runPasses(), which goes over the page again and would replace the
            // styles left by the run in parts.
            const std::string walked = inlineStyles(f);
            hooks.runPasses();
            EXPECT_EQ(walked, inlineStyles(f));
        });
    }
}

// The pass reads the z-index and the underline only of the elements a rule
// declaring one can match; each page ends as a pass that reads every element
// leaves it (scripts off: the sheets cannot be read). The written element
// shows the case reaches the rules.
TEST(StyleRules, ElementsNoRuleCanGiveAZIndexOrUnderlineAreNotReadAndEndTheSame)
{
    struct Case {
        const char* name;
        const char* html;
        const char* property; // of #w, computed, after the pass
        const char* value;
        bool filtered; // fewer elements read than the page has
        // Defaults to no user rules, so a row names a sheet only when its case is about one.
        const char* userSheet = "";
    };
    // Most rows leave the pass a class, id, tag or attribute by which to pick out candidates. The
    // last two do not: :not(.plain) can match nearly any element, and an animation sets the
    // z-index from keyframes, outside the rule that selects the element. There the pass has to
    // read everything, hence filtered is false.
    const Case cases[] = {
        { "a class", "<style>.bar{position:fixed;z-index:10}</style><div class=bar id=w>b</div><p>p</p>", "position", "absolute", true },
        { "an inherited z-index", "<style>.p{position:fixed;z-index:3}.p>.k{position:fixed;z-index:inherit}</style>"
                                  "<div class=p><div class=k id=w>k</div><div>d</div></div>", "position", "absolute", true },
        { "all inherited", "<style>.p{position:fixed;z-index:3}.q{all:inherit}</style><div class=p><div class=q id=w>q</div></div>",
            "position", "absolute", true },
        { "important values", "<style>#w{position:fixed!important;z-index:10!important}div{z-index:auto}</style><div id=w>b</div>",
            "position", "absolute", true },
        { "media rules", "<style>@media (min-width:1px){div.m{position:fixed;z-index:2}}@media print{span{position:fixed;z-index:2}}"
                         "</style><div class=m id=w>m</div><span>s</span>", "position", "absolute", true },
        { "a supports rule", "<style>@supports (display:block){[data-bar]{position:fixed;z-index:2}}</style><div data-bar id=w>s</div>",
            "position", "absolute", true },
        { "an inline style", "<div id=w style='position:fixed;z-index:4'>i</div><p>p</p>", "position", "absolute", true },
        { "a style set by script", "<div id=w>s</div><script>document.getElementById('w').style.cssText='position:fixed;z-index:5'</script>",
            "position", "absolute", true },
        { "a class set by script", "<style>.late{position:fixed;z-index:6}</style><div id=w>s</div>"
                                   "<script>document.getElementById('w').className='late'</script>", "position", "absolute", true },
        { "a rule added by script", "<style></style><div id=w>s</div><script>document.styleSheets[0].insertRule("
                                    "'div#w{position:fixed;z-index:6}',0)</script>", "position", "absolute", true },
        { "a descendant selector", "<style>.wrap span{position:fixed;z-index:2}</style><div class=wrap><span id=w>s</span></div>",
            "position", "absolute", true },
        { "a class in another case, quirks mode", "<style>.BAR{position:fixed;z-index:3}</style><div class='x bar' id=w>b</div>",
            "position", "absolute", true },
        { "an author's underline", "<style>p .u:first-child{text-decoration:underline}</style><p><span class=u id=w>u</span></p>",
            "text-decoration", "none", true },
        { "an underline attribute", "<svg><text id=w y='10' text-decoration='underline'>t</text></svg>", "text-decoration", "none", true },
        { "a rule of the user sheet", "<style>.usr{position:fixed}</style><div class=usr id=w>u</div><p>p</p>", "position", "absolute", true,
            ".usr{z-index:5}" },
        { "a rule whose subject needs nothing", "<style>:not(.plain){z-index:3}div{position:fixed}</style><div id=w>d</div>",
            "position", "absolute", false },
        { "an animated z-index", "<style>@keyframes k{from{z-index:7}to{z-index:7}}#w{position:fixed;animation:k 100s}</style>"
                                 "<div id=w>a</div>", "position", "absolute", false },
    };
    transtest::onEngineThread([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            HookedPage run;
            // Installed before the load, so the user's rules already apply when the hooks first
            // run.
            run.page->setUserStyleSheetPart(QStringLiteral("test.case"), QString::fromUtf8(c.userSheet));
            // The row's name decides the mode: a name containing "quirks" loads the page without a
            // doctype, where class names match in any case and .BAR reaches class bar. Renaming
            // that row would change what it tests.
            const bool quirks = QByteArray(c.name).contains("quirks");
            ASSERT_TRUE(run.setHtml(QString::fromUtf8(quirks ? "" : "<!DOCTYPE html>") + QString::fromUtf8(c.html), QUrl("http://rules.test/")));
            QWebFrame* f = run.frame();
            PageRenderingHooks& hooks = PageRenderingHooks::of(*run.page);
            hooks.runPasses();
            EXPECT_EQ(css(f, "#w", c.property), QLatin1String(c.value));
            // For the first row the search finds head, style, body, div and p; with the html
            // element, which it leaves out, that makes 6.
            const int elements = f->findAllElements(QStringLiteral("*")).count() + 1; // and the root
            EXPECT_EQ(hooks.pass().readElements() < elements, c.filtered) << hooks.pass().readElements() << " of " << elements;
            const std::string filtered = inlineStyles(f);
            // With scripts off the pass cannot tell which elements the rules could match, so it
            // has to read them all. The filtered result is saved beforehand, as this second run
            // writes to the same page.
            run.page->settings()->setAttribute(QWebSettings::JavascriptEnabled, false);
            hooks.runPasses();
            // The count is that of the latest run, not a running total, so it must now equal the
            // number of elements exactly. This also proves that the comparison below is made
            // against an unfiltered run.
            EXPECT_EQ(hooks.pass().readElements(), elements);
            EXPECT_EQ(filtered, inlineStyles(f));
        }
    });
}

} // namespace
