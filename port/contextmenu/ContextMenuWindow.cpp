/*
 * Turns a long press into a menu for the shell and carries out the item picked from it.
 * openContextMenu gathers the hit, lets ContextMenuVq::populate choose the items, stores both on
 * the page and posts a copy. The pick comes back as command 58 to runContextMenuItem, which reads
 * that stored hit instead of testing the point again. The image save and the image viewer both
 * take their bytes through encodedImageFor.
 */
#include "port/pagefeatures/WindowPageFeatures.h"
#include "port/window/WindowEventSender.h"
#include "port/dialogs/WindowDialogs.h"
#include "port/fieldinput/WindowFieldInput.h"
#include "port/contextmenu/WindowContextMenu.h"
#include "engine/page/FrameRecord.h"
#include "port/contextmenu/ContextMenuCommands.h"
#include "foundation/thread/EngineCommandIds.h"
#include "port/contextmenu/ContextMenuVq.h"
#include "port/selection/SelectionUtils.h"
#include "port/window/WindowCommandTable.h"
#include "port/pagefeatures/INavigationPageModel.h"
#include "port/window/CWebView.h"

#include "engine/network/PageResourceStore.h"
#include "engine/page/WebPageVq.h"
#include "foundation/thread/CoreThreadContext.h"
#include "foundation/thread/EngineCommand.h"
#include "foundation/thread/EngineCommandTable.h"
#include "foundation/thread/ShellCommand.h"
#include "foundation/thread/ShellThread.h"
#include "port/glue/Pasteboard.h"
#include "port/save/PageSaveCommands.h"
#include "port/save/PageSaver.h"
#include "port/window/PortEngineCommands.h"
#include "port/window/WindowCallbackScope.h"

#include <QContextMenuEvent>
#include <QWebElement>
#include <QWebFrame>
#include <QWebSettings>

namespace {

// Commands 103 and 70 go to the context-menu view of the core context.
WindowEventSender menuView()
{
    return WindowEventSender(CoreThreadContext::instance().contextMenuView());
}

// The navigation slot of an element or its ancestors: its "index" attribute.
int naviSlotOf(QWebElement element)
{
    // Own tags are plain elements outside the store's pages.
    if (!FrameRecords::instance().isLocalChain(element.webFrame()))
        return -1;
    // The nearest matching ancestor decides. If its index is not a number the answer is -1, and
    // slots further out are not tried.
    for (; !element.isNull(); element = element.parent()) {
        if (element.tagName().compare(QLatin1String("vqnaviitem"), Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const int index = element.attribute(QStringLiteral("index")).toInt(&ok);
            return ok ? index : -1;
        }
    }
    return -1;
}

int runContextMenuItem(EngineCommand& c)
{
    c.window->contextMenu().runContextMenuItem(int(c.value));
    return 1;
}

const EngineCommandEntry kRunItem { "runContextMenuItem", true, false, runContextMenuItem };

} // namespace

void registerContextMenuCommands()
{
    registerPortCommand(ecmd::ContextMenuItem, &kRunItem);
    // The image save writes the open menu's image with the bytes "view image" hands over.
    PageSaveCommands::setContextMenuImageSource([](QWebPage& page) -> ContextMenuImage {
        // The source reads the stored menu, so it serves the image of the latest menu on that
        // page; without a menu, a window or an image address the result is empty.
        ContextMenuVq* menu = ContextMenuVq::of(&page);
        CWebView* window = CWebView::windowForPage(&page);
        if (!menu || !window || menu->hit().imageAddress.isEmpty())
            return {};
        const QString address = menu->hit().imageAddress;
        return { QUrl(address), window->contextMenu().encodedImageFor(address) };
    });
}

void WindowContextMenu::openContextMenu(const QPoint& point)
{
    if (!m_window.page() || m_window.isClosed())
        return;
    // Page handlers and the shell's answer can close the window while this method runs, hence the
    // scope here and the fresh checks after the event and after the question.
    WindowCallbackScope scope(m_window);
    // The page's handlers see the event; what they do with it changes nothing here.
    QContextMenuEvent event(QContextMenuEvent::Mouse, point);
    m_window.page()->swallowContextMenuEvent(&event);
    if (m_window.isClosed())
        return;
    // The hit test comes after the event, because the page's handlers may have changed the
    // document under the point.
    const QWebHitTestResult result = m_window.page()->mainFrame()->hitTestContent(point);
    ContextMenuVq::Hit hit;
    QWebFrame* frame = result.frame() ? result.frame() : m_window.page()->mainFrame();
    hit.editable = result.isContentEditable();
    hit.linkAddress = result.linkUrl().isEmpty() ? QString() : result.linkUrl().toString();
    hit.linkText = result.linkElement().isNull() ? QString() : result.linkElement().toPlainText();
    hit.imageAddress = result.imageUrl().isEmpty() ? QString() : result.imageUrl().toString();
    hit.pageAddress = frame->url().toString();
    hit.autoLoadImages = m_window.page()->settings()->testAttribute(QWebSettings::AutoLoadImages);
    hit.hasSelection = !m_window.page()->selectedText().isEmpty();
    SelectionUtils* selection = m_window.selectionUtils(false);
    hit.selectionMode = selection && selection->selectionMode();
    QWebElement element = result.element();
    if (!hit.imageAddress.isEmpty() && !element.isNull()) {
        const QVariantList image = element.evaluateJavaScript(QStringLiteral("[this.naturalWidth || 0, !!this.complete]")).toList();
        // If the script yields no list, the defaults stand: width 0, not loaded. An image that
        // failed to load also reports complete, so the width must be above 0 too: [0, true] counts
        // as not loaded, [120, true] as loaded.
        if (image.size() == 2) {
            hit.imageNaturalWidth = image[0].toInt();
            hit.imageLoaded = image[1].toBool() && hit.imageNaturalWidth > 0;
        }
    }
    QWebFrame* focused = m_window.page()->currentFrame() ? m_window.page()->currentFrame() : m_window.page()->mainFrame();
    hit.focusedIsInput = focused->evaluateJavaScript(QStringLiteral(
        "!!document.activeElement && document.activeElement.tagName === 'INPUT'")).toBool();
    // Uses the hit element itself; the enclosing block takes its place only when that element is
    // null. With both null the slot is -1.
    hit.naviSlot = naviSlotOf(result.enclosingBlockElement().isNull() ? element : element.isNull() ? result.enclosingBlockElement() : element);

    // Only an editable hit needs the count, so other presses avoid the synchronous round trip to
    // the shell.
    const int count = hit.editable ? m_window.dialogs().askSelectionMenu() : 0;
    if (m_window.isClosed() || !m_window.page())
        return;
    INavigationPageModel* model = INavigationPageModel::model();
    std::vector<ContextMenuItemCopy> items = ContextMenuVq::populate(hit, count, model);
    ContextMenuVq* menu = ContextMenuVq::of(m_window.page());
    if (!menu)
        menu = new ContextMenuVq(m_window.page());
    // set takes the list by value and gets a copy here, so moving the items into the record below
    // leaves the stored menu whole.
    menu->set(hit, result, items);

    auto record = std::make_unique<ContextMenuRecord>();
    record->x = point.x();
    record->y = point.y();
    record->items = std::move(items);
    // Population hands back only items, so the slot is looked up again for its title and address.
    // The record gets its slot fields only if the model knows the slot.
    if (model && hit.naviSlot >= 0) {
        INavigationPageModel::SlotItem slot;
        if (model->slotItem(hit.naviSlot, slot)) {
            record->naviSlot = hit.naviSlot;
            record->naviTitle = slot.title;
            record->naviUrl = slot.url;
        }
    }
    m_window.events().contextMenu(std::move(record));
}

void WindowContextMenu::runContextMenuItem(int tag)
{
    if (!m_window.page() || tag == 0)
        return;
    ContextMenuVq* menu = ContextMenuVq::of(m_window.page());
    // A pick is honoured only if the stored menu holds its tag. A late pick from a menu since
    // replaced therefore does nothing, unless the new menu offers the same tag.
    if (!menu || !menu->holds(tag))
        return;
    const ContextMenuVq::Hit& hit = menu->hit();
    switch (tag) {
    case 209:
    case 211: {
        if (hit.imageAddress.isEmpty())
            return;
        // imageLoaded is the state from when the menu was opened. An image that was still loading
        // then goes out as a null QImage, and its address has to serve instead.
        QImage image = hit.imageLoaded ? menu->result().pixmap().toImage() : QImage();
        if (tag == 209) {
            menuView().saveImage(SaveImageRecord { hit.imageAddress, image, 0 });
            return;
        }
        // Images are not loaded by themselves: the one the user wants to see is.
        if (!hit.autoLoadImages && !hit.imageLoaded)
            PageSaver(*m_window.page()).requestImageResource(hit.imageAddress);
        m_window.pageFeatures().setImageCursor(menu->result().element());
        ImageStepRecord record;
        record.url = hit.imageAddress;
        record.image = image;
        record.encoded = hit.imageLoaded ? encodedImageFor(hit.imageAddress) : QByteArray();
        record.window = &m_window;
        menuView().imageViewerStep(std::move(record));
        return;
    }
    // Editing starts first, then the code shared with 101 selects at the point of the long press.
    case 225:
        m_window.fieldInput().startEditingFocusedField();
        [[fallthrough]];
    case 101:
        if (SelectionUtils* selection = m_window.selectionUtils())
            selection->selectAtPoint(menu->result().pos());
        return;
    case 100: {
        m_window.events().copyToPasteboard(StringCell { Pasteboard::generalPasteboard().plainText() });
        return;
    }
    default:
        return;
    }
}

QByteArray WindowContextMenu::encodedImageFor(const QString& address) const
{
    // The bytes as served, from the page's resource store; none while the
    // image is still loading or when the store let it go.
    if (!m_window.page() || address.isEmpty())
        return QByteArray();
    const PageResourceStore::Resource* resource = m_window.page()->resources().find(QUrl(address));
    return resource ? resource->data : QByteArray();
}

namespace {
// One size shared by all windows; until it is set it is QSize's invalid default, -1 by -1.
QSize s_freeCopyMenuSize;
}

QSize CWebView::freeCopyMenuSize()
{
    return s_freeCopyMenuSize;
}

void CWebView::setFreeCopyMenuSize(const QSize& size)
{
    s_freeCopyMenuSize = size;
}
