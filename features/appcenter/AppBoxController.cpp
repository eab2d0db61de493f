/*
 * Fills the app box element with one child element per app and one for adding, and carries
 * requests between the page and the app center model. Changes in the number of apps are summed in
 * m_pendingDelta and applied by a zero-delay timer, so several of them lead to one rebuild.
 * Attribute changes on the element switch manage mode or move an app. Binding registers the box
 * with the model, and destruction takes it out again.
 */
#include "features/appcenter/AppBoxController.h"

#include "features/appcenter/AppCenterModel.h"
#include "features/appcenter/AppItemController.h"
#include "features/elements/ElementHost.h"
#include "features/hometabs/HomeTabController.h"
#include "features/serverdata/ServerDataValues.h"
#include "port/window/CWebView.h"
#include <QWebFrame>
#include <QWebPage>

AppBoxController::AppBoxController(ElementHost& host, const QWebElement& element)
    : ElementController(host, element)
    , m_rebuildTimer(this, &AppBoxController::onRebuildTimer)
{
}

AppBoxController::~AppBoxController()
{
    AppCenterModel::instance().unregisterBox(this);
}

void AppBoxController::bound()
{
    AppCenterModel::instance().setBox(this);
    rebuild(-1);
}

QWebElement AppBoxController::elementById(const QString& id) const
{
    return element().document().findFirst(QLatin1Char('#') + id);
}

bool AppBoxController::isManageMode() const
{
    return element().attribute(QStringLiteral("appBoxState")).compare(QLatin1String("manage"), Qt::CaseInsensitive) == 0;
}

// A count of 2 gives items with the indexes 0, 1 and -1. The item with -1 is the add item; it has
// no ontouchstart handler, so touching it does not call preDrag().
QString AppBoxController::itemMarkup(int count, bool manage)
{
    const QString status = manage ? QStringLiteral("manage") : QStringLiteral("normal");
    QString markup;
    for (int i = 0; i < count; ++i) {
        markup += QStringLiteral("<vqappitem index=\"%1\" vq-skin=\"\" vqappstatus=\"%2\" ontouchstart=\"preDrag(this)\"></vqappitem>")
                      .arg(i)
                      .arg(status);
    }
    markup += QStringLiteral("<vqappitem index=\"-1\" vq-skin=\"\" vqappstatus=\"%1\"></vqappitem>").arg(status);
    return markup;
}

void AppBoxController::rebuild(int count)
{
    if (count < 0)
        count = AppCenterModel::instance().count();
    // This is the number of items on the page, the base to which onRebuildTimer() adds the pending
    // delta. It can differ from the model's count until the timer has fired.
    m_itemCount = count;
    QWebElement box = element();
    // The old items are unbound while their elements are still in the box, before setInnerXml()
    // replaces them. Binding has to wait until the new elements exist.
    for (QWebElement child = box.firstChild(); !child.isNull(); child = child.nextSibling())
        host().unbindWithin(child);
    box.setInnerXml(itemMarkup(count, isManageMode()));
    host().bindWithin(box);
    QWebElement counter = elementById(QStringLiteral("appItemNums"));
    if (!counter.isNull())
        counter.setPlainText(QString::number(count));
    QWebElement add = elementById(QStringLiteral("addAppItem"));
    if (!add.isNull())
        add.setAttribute(QStringLiteral("appCenterUrl"), ServerDataValues::appCenterAddress());
}

void AppBoxController::addItems(int n)
{
    // Adding 3 and removing 1 before the timer fires leaves a delta of 2 and causes a single
    // rebuild. A timer already waiting is not started again, as it will pick up the new sum.
    m_pendingDelta += n;
    if (!m_rebuildTimer.isActive())
        m_rebuildTimer.startOneShot(0);
}

void AppBoxController::removeItems(int n, bool leaveManageMode)
{
    m_leaveManage = leaveManageMode;
    m_pendingDelta -= n;
    if (!m_rebuildTimer.isActive())
        m_rebuildTimer.startOneShot(0);
}

void AppBoxController::onRebuildTimer(Timer<AppBoxController>*)
{
    if (m_pendingDelta == 0)
        return;
    if (m_leaveManage) {
        // Manage mode is left before the rebuild because rebuild() reads the mode from the element
        // to choose the markup. The flag is cleared first, since the click runs page script.
        m_leaveManage = false;
        if (isManageMode())
            leaveManageMode();
    }
    rebuild(m_itemCount + m_pendingDelta);
    m_pendingDelta = 0;
    host().relayout(true);
}

void AppBoxController::leaveManageMode()
{
    // A plain click, neither bubbling nor cancelable, as the page's own
    // control would get it.
    QWebElement manage = elementById(QStringLiteral("manageAppItem"));
    // The mode is not changed directly: the page's handler for this control has to do it. On a
    // page without the control nothing happens.
    if (!manage.isNull())
        manage.evaluateJavaScript(QStringLiteral(
            "var e = document.createEvent('MouseEvents'); e.initEvent('click', false, false); this.dispatchEvent(e);"));
}

void AppBoxController::scrollContainerToEnd()
{
    QWebElement container = element().parent();
    // Scrolls only if the direct parent is the expected container. The difference of scrollHeight
    // and clientHeight is its largest scroll offset.
    if (container.isNull() || container.attribute(QStringLiteral("id")).compare(QLatin1String("appBoxContainer"), Qt::CaseInsensitive) != 0)
        return;
    container.evaluateJavaScript(QStringLiteral("this.scrollTop = this.scrollHeight - this.clientHeight;"));
}

// A change of "from" alone does nothing; it is read when "to" changes, so the page has to set
// "from" first.
void AppBoxController::attributeChanged(const QString& name)
{
    if (name == QLatin1String("appboxstate")) {
        const QString state = element().attribute(QStringLiteral("appBoxState")).toLower();
        // Other values are ignored and the items keep their state. Each item carries a copy of the
        // state in its own attribute, and the loop below keeps these copies in step with the box.
        if (state != QLatin1String("manage") && state != QLatin1String("normal"))
            return;
        for (QWebElement item : element().findAll(QStringLiteral("vqappitem")))
            item.setAttribute(QStringLiteral("vqappstatus"), state);
        repaintBox();
    } else if (name == QLatin1String("to")) {
        const QString from = element().attribute(QStringLiteral("from"));
        const QString to = element().attribute(QStringLiteral("to"));
        if (from.isEmpty() || to.isEmpty())
            return;
        const int target = to.toInt();
        AppCenterModel::instance().moveItem(from.toInt(), target);
        // The elements are not moved here: item elements stand for positions, the model changes
        // which app is at each, and the repaint shows the new order. The focus goes to the item at
        // the target position. With 4 items a target of 4 gets no focus, though the model has
        // already been called with it.
        if (target >= 0 && target < m_itemCount) {
            QWebElement moved = element().findFirst(QStringLiteral("vqappitem[index=\"%1\"]").arg(target));
            if (!moved.isNull())
                moved.setFocus();
        }
        repaintBox();
    }
}

void AppBoxController::repaintBox()
{
    for (const QWebElement& item : element().findAll(QStringLiteral("vqappitem"))) {
        // An item without a controller of this type yields null and is skipped.
        if (auto* controller = host().controllerAs<AppItemController>(item))
            controller->repaint();
    }
}

void AppBoxController::repaintView()
{
    repaintBox();
    // The two tabs are looked up by id at each call, and one that is not on the page is passed
    // over.
    for (const char* id : { "appcenter", "tarnis" }) {
        if (auto* tab = host().controllerById<HomeTabController>(QLatin1String(id)))
            tab->repaint();
    }
}

void AppBoxController::postAppCenterMessage(int code)
{
    // The code is dropped when the element has no frame or its page has no window.
    QWebFrame* frame = element().webFrame();
    if (CWebView* window = frame ? CWebView::windowForPage(frame->page()) : nullptr)
        window->postTip(code);
}

void AppBoxController::loadInFrame(const QString& address)
{
    if (QWebFrame* frame = element().webFrame())
        host().followLink(frame, address);
}
