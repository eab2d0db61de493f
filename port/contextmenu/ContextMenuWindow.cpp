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
#include "port/window/PortEngineCommands.h"
#include "port/window/WindowCallbackScope.h"

#include <QContextMenuEvent>
#include <QWebElement>
#include <QWebFrame>
#include <QWebSettings>

namespace {

// Commands 103 and 70 go to the context-menu view of the core context.
void postToMenuView(int id, void* payload)
{
    IThreadCmdHandler* view = CoreThreadContext::instance().contextMenuView();
    if (!view) {
        freeWindowCommandPayload(id, payload);
        return;
    }
    auto* command = new ShellCommand;
    command->type = id;
    command->payload = payload;
    command->handler = view;
    ShellThread::instance().post(command);
}

// The navigation slot of an element or its ancestors: its "index" attribute.
int naviSlotOf(QWebElement element)
{
    // Own tags are plain elements outside the store's pages.
    if (!FrameRecords::instance().isLocalChain(element.webFrame()))
        return -1;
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
    c.window->runContextMenuItem(int(valueOfPayload(c.payload)));
    return 1;
}

const EngineCommandEntry kRunItem { "runContextMenuItem", true, false, PayloadRule::Value, runContextMenuItem, nullptr };

} // namespace

void registerContextMenuCommands()
{
    registerPortCommand(ecmd::ContextMenuItem, &kRunItem);
    // The image save writes the open menu's image with the bytes "view image" hands over.
    PageSaveCommands::setContextMenuImageSource([](QWebPage& page) -> ContextMenuImage {
        ContextMenuVq* menu = ContextMenuVq::of(&page);
        CWebView* window = CWebView::windowForPage(&page);
        if (!menu || !window || menu->hit().imageAddress.isEmpty())
            return {};
        const QString address = menu->hit().imageAddress;
        return { QUrl(address), window->encodedImageFor(address) };
    });
}

void CWebView::openContextMenu(const QPoint& point)
{
    if (!m_page || m_closed)
        return;
    WindowCallbackScope scope(*this);
    // The page's handlers see the event; what they do with it changes nothing here.
    QContextMenuEvent event(QContextMenuEvent::Mouse, point);
    m_page->swallowContextMenuEvent(&event);
    if (m_closed)
        return;
    const QWebHitTestResult result = m_page->mainFrame()->hitTestContent(point);
    ContextMenuVq::Hit hit;
    QWebFrame* frame = result.frame() ? result.frame() : m_page->mainFrame();
    hit.editable = result.isContentEditable();
    hit.linkAddress = result.linkUrl().isEmpty() ? QString() : result.linkUrl().toString();
    hit.linkText = result.linkElement().isNull() ? QString() : result.linkElement().toPlainText();
    hit.imageAddress = result.imageUrl().isEmpty() ? QString() : result.imageUrl().toString();
    hit.pageAddress = frame->url().toString();
    hit.autoLoadImages = m_page->settings()->testAttribute(QWebSettings::AutoLoadImages);
    hit.hasSelection = !m_page->selectedText().isEmpty();
    hit.selectionMode = m_selection && m_selection->selectionMode();
    QWebElement element = result.element();
    if (!hit.imageAddress.isEmpty() && !element.isNull()) {
        const QVariantList image = element.evaluateJavaScript(QStringLiteral("[this.naturalWidth || 0, !!this.complete]")).toList();
        if (image.size() == 2) {
            hit.imageNaturalWidth = image[0].toInt();
            hit.imageLoaded = image[1].toBool() && hit.imageNaturalWidth > 0;
        }
    }
    QWebFrame* focused = m_page->currentFrame() ? m_page->currentFrame() : m_page->mainFrame();
    hit.focusedIsInput = focused->evaluateJavaScript(QStringLiteral(
        "!!document.activeElement && document.activeElement.tagName === 'INPUT'")).toBool();
    hit.naviSlot = naviSlotOf(result.enclosingBlockElement().isNull() ? element : element.isNull() ? result.enclosingBlockElement() : element);

    const int count = hit.editable ? askSelectionMenu() : 0;
    if (m_closed || !m_page)
        return;
    INavigationPageModel* model = INavigationPageModel::model();
    std::vector<ContextMenuItemCopy> items = ContextMenuVq::populate(hit, count, model);
    ContextMenuVq* menu = ContextMenuVq::of(m_page.get());
    if (!menu)
        menu = new ContextMenuVq(m_page.get());
    menu->set(hit, result, items);

    auto* record = new ContextMenuRecord;
    record->x = point.x();
    record->y = point.y();
    record->items = std::move(items);
    if (model && hit.naviSlot >= 0) {
        INavigationPageModel::SlotItem slot;
        if (model->slotItem(hit.naviSlot, slot)) {
            record->naviSlot = hit.naviSlot;
            record->naviTitle = slot.title;
            record->naviUrl = slot.url;
        }
    }
    if (!postCommand(wcmd::ContextMenu, record))
        delete record;
}

void CWebView::runContextMenuItem(int tag)
{
    if (!m_page || tag == 0)
        return;
    ContextMenuVq* menu = ContextMenuVq::of(m_page.get());
    if (!menu || !menu->holds(tag))
        return;
    const ContextMenuVq::Hit& hit = menu->hit();
    switch (tag) {
    case 209:
    case 211: {
        if (hit.imageAddress.isEmpty())
            return;
        QImage image = hit.imageLoaded ? menu->result().pixmap().toImage() : QImage();
        if (tag == 209) {
            postToMenuView(wcmd::SaveImage, new SaveImageRecord { hit.imageAddress, image, 0 });
            return;
        }
        setImageCursor(menu->result().element());
        auto* record = new ImageStepRecord;
        record->url = hit.imageAddress;
        record->image = image;
        record->encoded = hit.imageLoaded ? encodedImageFor(hit.imageAddress) : QByteArray();
        record->window = this;
        postToMenuView(wcmd::ImageViewerStep, record);
        return;
    }
    case 225:
        startEditingFocusedField();
        [[fallthrough]];
    case 101:
        if (SelectionUtils* selection = selectionUtils())
            selection->selectAtPoint(menu->result().pos());
        return;
    case 100: {
        auto* cell = new StringCell { Pasteboard::generalPasteboard().plainText() };
        if (!postCommand(wcmd::CopyToPasteboard, cell))
            delete cell;
        return;
    }
    default:
        return;
    }
}

QByteArray CWebView::encodedImageFor(const QString& address) const
{
    // The bytes as served, from the page's resource store; none while the
    // image is still loading or when the store let it go.
    if (!m_page || address.isEmpty())
        return QByteArray();
    const PageResourceStore::Resource* resource = m_page->resources().find(QUrl(address));
    return resource ? resource->data : QByteArray();
}

namespace {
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
