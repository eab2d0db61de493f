#include "hooks/rendering/PageRenderingHooks.h"
#include "hooks/rendering/ReadAheadMarks.h"

#include "engine/network/NetworkAccessManagerVq.h"
#include "engine/page/PluginFactoryVq.h"
#include "engine/page/WebPageVq.h"
#include "engine/style/FormControlStyle.h"
#include "foundation/settings/CSettingManager.h"
#include "engine/page/FrameRecord.h"
#include "hooks/elements/AdCommentFrames.h"
#include "hooks/elements/ClickTargetFocus.h"
#include "hooks/rendering/RenderingScripts.h"
#include "hooks/rendering/UserStyleSheet.h"
#include "port/window/PageHookSettings.h"

#include <QNetworkReply>
#include <QWebElement>
#include <QWebFrame>
#include <QWebSettings>

namespace {

QStringList bundleList(const char* key)
{
    CSettingManager* settings = CSettingManager::existingInstance();
    if (!settings)
        return {};
    return settings->bundleValue(QStringLiteral("Hooks"), QLatin1String(key)).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

void forEachFrame(QWebFrame* frame, const std::function<void(QWebFrame&)>& call)
{
    if (!frame)
        return;
    call(*frame);
    for (QWebFrame* child : frame->childFrames())
        forEachFrame(child, call);
}

// The empty document a frame holds before anything was loaded or set into it.
// Its window object is only made when a script first runs there (and then
// ours are installed into it), so it has none of our scripts to call, and a
// call would build a whole script environment for nothing: the pooled
// windows' pages that no tab has used yet keep it.
bool holdsUntouchedEmptyDocument(const QWebFrame& frame)
{
    if (!frame.url().isEmpty() || !frame.requestedUrl().isEmpty())
        return false;
    const QWebElement root = frame.documentElement();
    return root.findFirst(QStringLiteral("head *, body *")).isNull() && root.toPlainText().isEmpty();
}

// The text of a user style sheet given as a data address, as the page sets
// it; none when it is given otherwise.
std::optional<QString> userStyleSheetText(const QUrl& sheet)
{
    if (sheet.isEmpty())
        return QString();
    if (sheet.scheme() != QLatin1String("data"))
        return std::nullopt;
    const QByteArray address = sheet.toEncoded();
    const int comma = address.indexOf(',');
    if (comma < 0)
        return std::nullopt;
    const QByteArray head = address.left(comma);
    const QByteArray body = QByteArray::fromPercentEncoding(address.mid(comma + 1));
    return QString::fromUtf8(head.endsWith(";base64") ? QByteArray::fromBase64(body) : body);
}

} // namespace

PageRenderingHooks::PageRenderingHooks(WebPageVq& page)
    : QObject(&page)
    , m_page(page)
{
    setObjectName(QStringLiteral("PageRenderingHooks"));
    QWebFrame* main = page.mainFrame();
    connect(main, &QWebFrame::initialLayoutCompleted, this, [this] {
        convertAdComments();
        runPasses();
        m_loading = true;
    });
    // Elements the parser adds get their values while the page loads.
    connect(&page, &QWebPage::loadProgress, this, &PageRenderingHooks::goOn);
    connect(&page, &QWebPage::loadFinished, this, [this] {
        const bool goOn = m_loading;
        m_loading = false;
        convertAdComments();
        // Elements parsed after the first layout, or changes by the page's
        // scripts since (its load handlers, say); a document that is as it
        // was then keeps that run's values.
        const bool changed = anyFrameAnswers(QStringLiteral("!!(window.__vqStartChanges && window.__vqStartChanges())"));
        m_wentOn = goOn && finishPassesAsLoaded();
        if (m_wentOn)
            return;
        if (changed || elementCount() != m_passedElements)
            runPasses();
    });
    connect(page.networkManager(), &NetworkAccessManagerVq::replyStarting, this, &PageRenderingHooks::replyStarting);
    connect(page.networkManager(), &QNetworkAccessManager::finished, this, &PageRenderingHooks::replyFinished);
    connect(main, &QWebFrame::provisionalLoad, this, [this] {
        m_pass = StylePass(); // the old document's elements go with it
        m_loading = false;
        m_sheetsLooked = false;
        m_failed.clear();
        m_passedElements = -1;
    });
    // The placeholders follow the plug-in code's reports.
    if (auto* plugins = qobject_cast<PluginFactoryVq*>(page.pluginFactory()))
        connect(plugins, &PluginFactoryVq::stateChanged, this, &PageRenderingHooks::runPasses);
    UserStyleSheet::apply(page, { m_settings.linkUnderline, m_settings.night });
}

PageRenderingHooks& PageRenderingHooks::of(WebPageVq& page)
{
    if (auto* hooks = page.findChild<PageRenderingHooks*>(QStringLiteral("PageRenderingHooks"), Qt::FindDirectChildrenOnly))
        return *hooks;
    return *new PageRenderingHooks(page);
}

void PageRenderingHooks::install()
{
    RenderingScripts::install();
    addPageHookSettingsListener(QStringLiteral("rendering"), [](WebPageVq& page, const PageHookSettings& hooks) {
        FormControlStyle::setNightTheme(hooks.nightTheme);
        PageRenderingHooks::of(page).setSettings({ hooks.linkUnderline, hooks.nightTheme });
    });
}

void PageRenderingHooks::setSettings(const Settings& settings)
{
    if (m_settingsSet && settings == m_settings)
        return;
    m_settingsSet = true;
    m_settings = settings;
    UserStyleSheet::apply(m_page, { settings.linkUnderline, settings.night });
    runPasses();
}

StylePass::Inputs PageRenderingHooks::passInputs() const
{
    StylePass::Inputs in;
    in.linkUnderline = m_settings.linkUnderline;
    in.night = m_settings.night;
    in.imagesOff = !m_page.settings()->testAttribute(QWebSettings::AutoLoadImages);
    in.pluginsOff = !m_page.settings()->testAttribute(QWebSettings::PluginsEnabled);
    in.scriptsOff = !m_page.settings()->testAttribute(QWebSettings::JavascriptEnabled);
    in.plugins = qobject_cast<const PluginFactoryVq*>(m_page.pluginFactory());
    const FrameRecord* record = FrameRecords::instance().current(m_page.mainFrame());
    // Content set without a response has no flags of its own.
    in.internalPage = (record && record->has(FrameRecord::InternalPage))
        || m_page.mainFrame()->url().scheme().compare(QLatin1String("ext"), Qt::CaseInsensitive) == 0;
    in.tinyImageHostSuffixes = bundleList("TinyImageHostSuffixes");
    in.tinyImageHostPrefixes = bundleList("TinyImageHostPrefixes");
    in.userStyleSheet = userStyleSheetText(m_page.settings()->userStyleSheetUrl());
    if (record) {
        if (auto* marks = static_cast<const ReadAheadMarks*>(record->extras[int(FrameRecord::Slot::ReadAhead)].get())) {
            in.readAheadLinks = marks->links;
            in.readAheadLoaded = marks->loaded;
        }
    }
    return in;
}

void PageRenderingHooks::runPasses()
{
    markImages();
    ClickTargetFocus::apply(*m_page.mainFrame());
    m_pass.run(*m_page.mainFrame(), passInputs());
    m_passedElements = elementCount();
    // The pass's own writes are no page change.
    runScripts(QStringLiteral("window.__vqPassDone && window.__vqPassDone()"));
}

bool PageRenderingHooks::sheetsAllowGoingOn()
{
    if (m_sheetsLooked)
        return m_sheetsAllow;
    m_sheetsLooked = true;
    // The walk writes an element once it has a next sibling, when its parent
    // may still get more children: a rule whose selector counts the later
    // siblings could still change what the pass reads of it (the last child
    // is never the one written), so a page whose sheets have such a rule (or
    // sheets it cannot read) does not go on. Without scripts the sheets cannot be
    // read; with them the page has none of its own (or the walk stops).
    static const QString script = QStringLiteral(R"JS((function () {
    var later = /nth-last|last-of-type|only-of-type/i;
    var read = /^(position|z-index|display|width|height|color|all|text-decoration|font|background)/;
    function reads(style) {
        for (var k = 0; style && k < style.length; ++k) {
            if (read.test(style.item(k)))
                return true;
        }
        return false;
    }
    function fine(rules) {
        if (!rules)
            return false;
        for (var i = 0; i < rules.length; ++i) {
            var rule = rules[i];
            if (rule.selectorText !== undefined && later.test(rule.selectorText) && reads(rule.style))
                return false;
            if (rule.styleSheet && !fine(rule.styleSheet.cssRules))
                return false;
            if (rule.cssRules && !fine(rule.cssRules))
                return false;
        }
        return true;
    }
    try {
        for (var i = 0; i < document.styleSheets.length; ++i) {
            if (!fine(document.styleSheets[i].cssRules))
                return false;
        }
    } catch (e) {
        return false;
    }
    return true;
})())JS");
    m_sheetsAllow = m_page.settings()->testAttribute(QWebSettings::JavascriptEnabled) && m_page.mainFrame()->evaluateJavaScript(script).toBool();
    return m_sheetsAllow;
}

void PageRenderingHooks::goOn()
{
    if (m_loading)
        m_loading = sheetsAllowGoingOn() && m_pass.extend(*m_page.mainFrame(), passInputs(), false);
}

bool PageRenderingHooks::finishPassesAsLoaded()
{
    if (!sheetsAllowGoingOn())
        return false;
    // A newly failed image needs its alt text from a run.
    if (markImages())
        return false;
    ClickTargetFocus::apply(*m_page.mainFrame());
    if (!m_pass.extend(*m_page.mainFrame(), passInputs(), true))
        return false;
    // An element the walk did not meet (put before what it had walked).
    const int count = elementCount();
    if (count != m_pass.coveredElements())
        return false;
    m_passedElements = count;
    runScripts(QStringLiteral("window.__vqPassDone && window.__vqPassDone()"));
    return true;
}

void PageRenderingHooks::convertAdComments()
{
    // With scripts on the page-hooks script also sees comments inserted later.
    if (m_page.settings()->testAttribute(QWebSettings::JavascriptEnabled))
        runScripts(QStringLiteral("window.__vqWalkAds && window.__vqWalkAds()"));
    else
        AdCommentFrames::convert(*m_page.mainFrame());
}

void PageRenderingHooks::runScripts(const QString& script)
{
    if (!m_page.settings()->testAttribute(QWebSettings::JavascriptEnabled))
        return;
    forEachFrame(m_page.mainFrame(), [&](QWebFrame& frame) {
        if (!holdsUntouchedEmptyDocument(frame))
            frame.evaluateJavaScript(script + QStringLiteral(", 0"));
    });
}

bool PageRenderingHooks::anyFrameAnswers(const QString& script)
{
    if (!m_page.settings()->testAttribute(QWebSettings::JavascriptEnabled))
        return false;
    bool yes = false;
    forEachFrame(m_page.mainFrame(), [&](QWebFrame& frame) {
        if (!holdsUntouchedEmptyDocument(frame))
            yes = frame.evaluateJavaScript(script).toBool() || yes;
    });
    return yes;
}

int PageRenderingHooks::elementCount() const
{
    int count = 0;
    forEachFrame(m_page.mainFrame(), [&](QWebFrame& frame) { count += frame.findAllElements(QStringLiteral("*")).count(); });
    return count;
}

void PageRenderingHooks::replyStarting(QNetworkReply* reply)
{
    m_pending.insert(reply->url());
}

void PageRenderingHooks::replyFinished(QNetworkReply* reply)
{
    if (!m_pending.remove(reply->url()))
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status >= 400) {
        m_failed.insert(reply->url());
        if (markImages())
            m_pass.run(*m_page.mainFrame(), passInputs()); // alt texts of failed images
        return;
    }
    markImages();
}

bool PageRenderingHooks::markImages()
{
    bool failedMarked = false;
    // Loading: a request of ours is open for it; held back: images are not
    // loaded automatically. A failed image shows the engine's own picture.
    const bool heldBack = !m_page.settings()->testAttribute(QWebSettings::AutoLoadImages);
    const QString attribute = QLatin1String(UserStyleSheet::kImageStateAttribute);
    forEachFrame(m_page.mainFrame(), [&](QWebFrame& frame) {
        for (QWebElement image : frame.findAllElements(QStringLiteral("img[src]"))) {
            const QUrl source = frame.baseUrl().resolved(QUrl(image.attribute(QStringLiteral("src"))));
            QString state;
            if (heldBack)
                state = QLatin1String(UserStyleSheet::kImageHeldBack);
            else if (m_pending.contains(source))
                state = QLatin1String(UserStyleSheet::kImageLoading);
            else if (m_failed.contains(source))
                state = QLatin1String(UserStyleSheet::kImageFailed);
            if (image.attribute(attribute) == state)
                continue;
            failedMarked |= state == QLatin1String(UserStyleSheet::kImageFailed);
            if (state.isEmpty())
                image.removeAttribute(attribute);
            else
                image.setAttribute(attribute, state);
        }
    });
    return failedMarked;
}
