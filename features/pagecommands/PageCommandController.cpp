/*
 * Carries out the command an element names in its attributes. Both binding and later attribute
 * changes store the type and value, then go through act(), which picks the action from the type.
 * Some actions finish at once, such as handing a value to the window; a jump is left to the main
 * frame's TimedJump, and a folder button goes on reacting to clicks. The done flags make the label
 * and the inserted page one-time results, while the missing-page flag set during labelling decides
 * what a click requests.
 */
#include "features/pagecommands/PageCommandController.h"

#include "engine/page/LocalizedStrings.h"
#include "features/ads/AdManager.h"
#include "features/elements/ElementHost.h"
#include "features/localpages/LocalPageStore.h"
#include "features/pagecommands/TimedJump.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/settings/SettingsSnapshot.h"
#include "net/params/VqPageBusinessManager.h"
#include "port/dialogs/WindowDialogs.h"
#include "engine/page/WebPageVq.h"
#include "port/window/CWebView.h"
#include <QWebFrame>
#include <QWebPage>

namespace {

const QString kType = QStringLiteral("type");
const QString kValue = QStringLiteral("value");
const QString kShowLocalPage = QStringLiteral("show_lp");

// A local page's name as the store's key; empty for a name that could
// leave the page folder.
QString localPageKey(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1String("..")))
        return QString();
    return QStringLiteral("ext:lp:") + name;
}

QString decoded(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

} // namespace

bool PageCommandController::isAdSlotType(const QString& type)
{
    return type.compare(QLatin1String("show_ad2"), Qt::CaseInsensitive) == 0;
}

// With the value written before the type, act() runs while m_hasType is still false and nothing
// happens; the value is stored, but only a later change of it triggers the command.
void PageCommandController::bound()
{
    // As the parser reads them: a value acts by the type read before it.
    for (const QString& name : element().attributeNames()) {
        const QString lower = name.toLower();
        if (lower == kType) {
            m_type = element().attribute(name);
            m_hasType = true;
        } else if (lower == kValue) {
            m_value = element().attribute(name);
            act();
        }
    }
}

void PageCommandController::attributeChanged(const QString& name)
{
    // A new type alone starts nothing; it counts from the next value change. Removing the
    // attribute clears m_hasType, which turns act() off.
    if (name == kType) {
        m_type = element().attribute(kType);
        m_hasType = element().hasAttribute(kType);
    } else if (name == kValue) {
        m_value = element().attribute(kValue);
        act();
    }
}

void PageCommandController::act()
{
    if (!m_hasType)
        return;
    const QString type = m_type.toLower();
    if (type == QLatin1String("sleep_and_jump")) {
        scheduleJump();
    } else if (type == QLatin1String("folder_button")) {
        // This is never reset, so an element that was once a folder button keeps its click
        // handling even if its type changes later.
        m_folderButton = true;
        updateFolderText();
    } else if (type == kShowLocalPage) {
        insertLocalPage();
    } else if (type == QLatin1String("show_site_bar") || type == QLatin1String("favorec")) {
        sendSiteBar();
    } else if (type == QLatin1String("marlo_ext_param")) {
        storeExtParam();
    }
}

bool PageCommandController::jumpOf(const QString& value, const QUrl& documentUrl, const SettingsSnapshot* settings, double& delay, QUrl& target)
{
    const int bar = value.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return false;
    bool number = false;
    delay = value.left(bar).toDouble(&number);
    if (!number)
        return false;
    QString rest = value.mid(bar + 1);
    if (rest.compare(QLatin1String("ext:refresh"), Qt::CaseInsensitive) == 0) {
        // A refresh returns here, so the document's address never passes through the settings'
        // link rewriting.
        target = documentUrl;
        return true;
    }
    if (rest.startsWith(QLatin1String("ext:a:"), Qt::CaseInsensitive) || rest.startsWith(QLatin1String("ext:e:"), Qt::CaseInsensitive))
        rest.remove(0, 6);
    else if (rest.startsWith(QLatin1String("ext:"), Qt::CaseInsensitive))
        rest.remove(0, 4);
    // What remains after the prefix must have at least four characters: "3|abc" asks for no jump.
    if (rest.size() <= 3)
        return false;
    if (!rest.startsWith(QLatin1String("http://")) && !rest.startsWith(QLatin1String("https://")) && !rest.startsWith(QLatin1String("ftp://")))
        rest.prepend(QStringLiteral("http://"));
    if (settings)
        rest = settings->commandLinkTarget(rest);
    target = QUrl(rest);
    return true;
}

void PageCommandController::scheduleJump()
{
    QWebFrame* frame = element().webFrame();
    // The jump is attached to the main frame even when the element sits in a subframe, so the
    // whole page is replaced.
    QWebFrame* main = frame && frame->page() ? frame->page()->mainFrame() : nullptr;
    if (!main || m_value.isEmpty())
        return;
    CWebView* window = CWebView::windowForPage(frame->page());
    const CSettingManager* manager = window ? window->settings() : CSettingManager::existingInstance();
    // The shared pointer keeps the snapshot alive while jumpOf uses the raw pointer.
    const std::shared_ptr<const SettingsSnapshot> settings = manager ? manager->snapshot() : nullptr;
    double delay = 0;
    QUrl target;
    if (jumpOf(m_value, frame->url(), settings.get(), delay, target))
        TimedJump::of(main)->schedule(delay, target);
}

void PageCommandController::updateFolderText()
{
    if (m_textDone)
        return;
    QWebElement label = element();
    if (m_value.startsWith(QLatin1String("$name("))) {
        // The name starts at position 6 and must have at least one character, hence the search
        // from 7. "$name(ab)" has its bracket at 8 and yields "ab"; "$name()" has it at 6, so the
        // label is blanked for good.
        if (m_value.indexOf(QLatin1Char(')'), 7) < 0) {
            label.setPlainText(QString());
            m_textDone = true;
            return;
        }
        const QString key = localPageKey(m_value.mid(6, m_value.indexOf(QLatin1Char(')')) - 6));
        LocalPageStore& store = LocalPageStore::instance();
        const QByteArray title = key.isEmpty() ? QByteArray() : store.pageTitle(key);
        if (!title.isEmpty()) {
            label.setPlainText(decoded(title));
            m_textDone = true;
            return;
        }
        // A page that exists but has no title also gets the default text, yet still counts as
        // present. Once false, the flag stays false.
        if (key.isEmpty() || store.pageByKey(key).isEmpty())
            m_pagePresent = false;
        // Tried again at the value's next change.
        label.setPlainText(LocalizedStrings::recommendWebsiteText());
        return;
    }
    const int colon = m_value.indexOf(QLatin1Char(':'));
    // "News:abc" is labelled "News"; a missing colon, or one at position 0, gives the default
    // text.
    label.setPlainText(colon > 0 ? m_value.left(colon) : LocalizedStrings::recommendWebsiteText());
    m_textDone = true;
}

void PageCommandController::insertLocalPage()
{
    // Only the first page found is inserted; later value changes leave it in place. A failed
    // lookup does not set the flag, so a new value can still succeed.
    if (m_contentDone)
        return;
    const QString key = localPageKey(m_value);
    if (key.isEmpty())
        return;
    // A page that shows itself, directly or further up, is not shown again.
    for (QWebElement up = element().parent(); !up.isNull(); up = up.parent()) {
        // Binding the inserted markup runs act() on command elements inside it, so without this
        // check a page naming itself would nest without end.
        const auto* outer = host().controllerAs<PageCommandController>(up);
        if (outer && outer->m_type.compare(kShowLocalPage, Qt::CaseInsensitive) == 0 && outer->m_value == m_value)
            return;
    }
    const QByteArray page = LocalPageStore::instance().pageByKey(key);
    if (page.isEmpty())
        return;
    QWebElement self = element();
    // Controllers of the old children are released before setInnerXml discards their elements; the
    // new content is bound only once it is in the document.
    for (QWebElement child = self.firstChild(); !child.isNull(); child = child.nextSibling())
        host().unbindWithin(child);
    self.setInnerXml(decoded(page));
    m_contentDone = true;
    host().bindWithin(self);
}

void PageCommandController::sendSiteBar()
{
    QWebFrame* frame = element().webFrame();
    // The type goes along as written, not lower-cased, because two types share this path.
    if (CWebView* window = frame ? CWebView::windowForPage(frame->page()) : nullptr)
        window->dialogs().postFormUrls(m_type, m_value);
}

void PageCommandController::storeExtParam()
{
    QWebFrame* frame = element().webFrame();
    if (frame)
        VqPageBusinessManager::instance().addRecord(frame->url().host(), m_value);
}

bool PageCommandController::handleEvent(const ElementEvent& event)
{
    if (event.type != QLatin1String("click") || !m_folderButton)
        return false;
    QWebFrame* frame = element().webFrame();
    if (!frame)
        return false;
    // This runs at each click on a folder button, whether or not its page is present.
    AdManager::instance().onNaviTabShown();
    // The shell fetches the local pages the button names but lacks.
    CWebView* window = m_pagePresent ? nullptr : CWebView::windowForPage(frame->page());
    if (window && window->page())
        window->dialogs().requestShell(window->page()->mainFrame(), 3, frame->url().toString(), QStringLiteral("ext:fresh_us_data"), 0);
    // The click is reported as unhandled even after a request was sent.
    return false;
}
