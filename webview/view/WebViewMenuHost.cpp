/*
 * Supplies the menu host that the web view uses for menus, popups and viewers, with a default that
 * shows nothing and writes each request down as a line of text. The small recording classes are
 * what the default hands out; they hold a reference to their host and report through its note
 * method, so the host must outlive them. The host also keeps the latest delegates and popup
 * actions it was given. At the end, an atomic pointer selects between a registered host and the
 * default.
 */
#include "webview/view/IWebViewMenuHost.h"

#include <atomic>

namespace {

// Order is x, y, width, height, as in "10,20,122,56".
QString rectText(const ui::Rect& r)
{
    return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class RecordingPopupMenu : public IPopupMenuController {
public:
    RecordingPopupMenu(RecordingMenuHost& host, int id)
        : m_host(host)
        , m_id(id)
    {
    }
    int popupId() const override { return m_id; }
    void setRect(const ui::Rect& rect, ui::View*) override
    {
        m_host.note(QStringLiteral("popup %1 rect %2").arg(m_id).arg(rectText(rect)));
    }
    // Just noted: the host's stored popup actions stay as they are.
    void dismiss() override { m_host.note(QStringLiteral("popup %1 dismiss").arg(m_id)); }

private:
    RecordingMenuHost& m_host;
    int m_id;
};

class RecordingImageViewer : public IImageViewer {
public:
    explicit RecordingImageViewer(RecordingMenuHost& host)
        : m_host(host)
    {
    }
    void showImage(const QImage& image, const QString& url) override
    {
        // Gives a line such as "imageViewer show <url> 640x480"; the pixels are not kept.
        m_host.note(QStringLiteral("imageViewer show %1 %2x%3").arg(url).arg(image.width()).arg(image.height()));
    }

private:
    RecordingMenuHost& m_host;
};

class RecordingPropertyPopover : public IPropertyPopover {
public:
    explicit RecordingPropertyPopover(RecordingMenuHost& host)
        : m_host(host)
    {
    }
    void showPropertyAtPoint(ui::Point point, const QStringList& data, ui::View*) override
    {
        // The rows are joined with a bar, as in "property 5,8 a|b".
        m_host.note(QStringLiteral("property %1,%2 %3").arg(point.x()).arg(point.y()).arg(data.join(QLatin1Char('|'))));
    }

private:
    RecordingMenuHost& m_host;
};

} // namespace

// Unlike the recording classes above, this one also works on the host's own state: it sets
// m_freeCopyDelegate under the host's mutex.
class RecordingFreeCopyMenu : public IFreeCopyMenu {
public:
    explicit RecordingFreeCopyMenu(RecordingMenuHost& host)
        : m_host(host)
        , m_view(ui::makeRef<ui::View>(ui::Rect(0, 0, 122, 56)))
    {
    }
    ~RecordingFreeCopyMenu() override
    {
        std::lock_guard<std::mutex> lock(m_host.m_mutex);
        // Cleared when the host still points at this menu's delegate; if a newer menu has
        // registered a different one, that one stays.
        if (m_host.m_freeCopyDelegate == m_delegate)
            m_host.m_freeCopyDelegate = nullptr;
    }
    ui::View* view() override { return m_view.get(); }
    void setMenuDelegate(FreeCopyMenuDelegate* delegate) override
    {
        // The menu keeps its own copy for the destructor's comparison. In the host the latest call
        // wins, and null removes the delegate.
        m_delegate = delegate;
        std::lock_guard<std::mutex> lock(m_host.m_mutex);
        m_host.m_freeCopyDelegate = delegate;
    }
    void setDirectionUp(bool up) override { m_host.note(QStringLiteral("freeCopy direction up=%1").arg(int(up))); }
    void show() override { m_host.note(QStringLiteral("freeCopy show")); }

private:
    RecordingMenuHost& m_host;
    ui::RefPtr<ui::View> m_view;
    FreeCopyMenuDelegate* m_delegate = nullptr;
};

// Takes the mutex itself, and std::mutex is not recursive, so a caller must not already hold it.
void RecordingMenuHost::note(const QString& line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(line);
}

QStringList RecordingMenuHost::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The list is copied while the lock is held, so later notes do not change what the caller got.
    return m_calls;
}

void RecordingMenuHost::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

void RecordingMenuHost::setContextMenuDelegate(VqContextMenuDelegate* delegate)
{
    // A plain pointer that the host does not delete. Setting null is noted as a clear.
    m_contextDelegate = delegate;
    note(delegate ? QStringLiteral("contextMenuDelegate set") : QStringLiteral("contextMenuDelegate clear"));
}

void RecordingMenuHost::showContextMenuAtPoint(ui::Point point, const ContextMenuRecord& data, ui::View*, bool isHomePage)
{
    // The line holds the number of items, not their contents; the view is ignored.
    note(QStringLiteral("contextMenu %1,%2 home=%3 items=%4")
             .arg(point.x())
             .arg(point.y())
             .arg(int(isHomePage))
             .arg(data.items.size()));
}

void RecordingMenuHost::dismissContextMenu()
{
    note(QStringLiteral("contextMenu dismiss"));
}

std::unique_ptr<IPopupMenuController> RecordingMenuHost::makePopupMenu(const PopupMenuRecord& popup, PopupMenuActions actions)
{
    // In the failing case the caller gets null, and the actions of an earlier popup stay in place
    // because the new ones are not stored.
    if (m_failPopup) {
        note(QStringLiteral("popup make %1 failed").arg(popup.popupId));
        return nullptr;
    }
    // Replaces the actions of the popup made before, so the host holds one set at a time.
    m_popupActions = std::move(actions);
    note(QStringLiteral("popup make %1").arg(popup.popupId));
    return std::make_unique<RecordingPopupMenu>(*this, popup.popupId);
}

std::unique_ptr<IFreeCopyMenu> RecordingMenuHost::makeFreeCopyMenu()
{
    note(QStringLiteral("freeCopy make"));
    return std::make_unique<RecordingFreeCopyMenu>(*this);
}

std::unique_ptr<IImageViewer> RecordingMenuHost::makeImageViewer(ui::View*, ImageViewerDelegate* delegate)
{
    // One delegate is remembered, that of the viewer made last.
    m_viewerDelegate = delegate;
    note(QStringLiteral("imageViewer make"));
    return std::make_unique<RecordingImageViewer>(*this);
}

std::unique_ptr<IPropertyPopover> RecordingMenuHost::makePropertyPopover()
{
    note(QStringLiteral("property make"));
    return std::make_unique<RecordingPropertyPopover>(*this);
}

namespace WebViewMenuHost {

namespace {
// Null means that no host is registered and the recorder answers. The pointer is not owned: a
// registered host must live until another call to set replaces it.
std::atomic<IWebViewMenuHost*> g_host { nullptr };
}

RecordingMenuHost& recorder()
{
    // Built on first use and kept until the program ends, so references from get stay valid when
    // the recorder is in use.
    static RecordingMenuHost host;
    return host;
}

IWebViewMenuHost& get()
{
    IWebViewMenuHost* host = g_host.load();
    return host ? *host : recorder();
}

IWebViewMenuHost* set(IWebViewMenuHost* host)
{
    // Swaps in one atomic step and returns the earlier pointer, which can be passed back to
    // restore it. The first call returns null, not the recorder.
    return g_host.exchange(host);
}

} // namespace WebViewMenuHost
