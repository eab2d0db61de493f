#pragma once
#include "platform/ui/Geometry.h"

#include <QString>
#include <QStringList>
#include <mutex>

// The web view shell's calls into the folders above it: visit statistics and
// the plug-in crash marker, the context menu, the network activity indicator,
// the free-copy menu's size, the navigation page's selected slot, the
// shell's alerts and the brightness overlay kept above what the tab shows. The higher folders register their implementation at start
// (WebViewShellServices::set); until then the recording default stands in.
class IWebViewShellServices {
public:
    virtual ~IWebViewShellServices() = default;
    virtual void addVisitedUrl(const QString& url, bool documentFlag, bool readAhead) = 0;
    virtual void setPluginCrashMarker(bool set) = 0;
    virtual void dismissContextMenu() = 0;
    virtual void setNetworkActivityIndicatorVisible(bool visible) = 0;
    virtual ui::Size freelyCopyMenuSize() = 0;
    // -1 when the engine could not tell in time.
    virtual int lastSelectedNaviSlot() = 0;
    virtual void showAlert(const QString& title, const QString& message, const QString& button) = 0;
    // After a menu or popover is shown: the overlay stays on top.
    virtual void bringBrightnessViewToFront() = 0;
};

// The stand-in: remembers each call as one line ("visited <url> <doc> <ahead>",
// "crashMarker 1", "dismissContextMenu", "networkIndicator 1", "alert <message>").
class RecordingShellServices : public IWebViewShellServices {
public:
    void addVisitedUrl(const QString& url, bool documentFlag, bool readAhead) override;
    void setPluginCrashMarker(bool set) override;
    void dismissContextMenu() override;
    void setNetworkActivityIndicatorVisible(bool visible) override;
    ui::Size freelyCopyMenuSize() override { return m_menuSize; }
    int lastSelectedNaviSlot() override { return m_naviSlot; }
    void showAlert(const QString& title, const QString& message, const QString& button) override;
    // Without a browser there is no overlay: nothing to do, nothing noted.
    void bringBrightnessViewToFront() override { }

    QStringList calls() const;
    void clear();
    void setMenuSize(ui::Size size) { m_menuSize = size; }
    void setNaviSlot(int slot) { m_naviSlot = slot; }
    bool networkIndicatorVisible() const { return m_indicator; }

private:
    void note(const QString& line);
    mutable std::mutex m_mutex;
    QStringList m_calls;
    ui::Size m_menuSize;
    int m_naviSlot = 0;
    bool m_indicator = false;
};

namespace WebViewShellServices {
// The registered services (the recording default when none is).
IWebViewShellServices& get();
// Registers services (null restores the default); answers the previous ones.
IWebViewShellServices* set(IWebViewShellServices* services);
// The default stand-in, for tests.
RecordingShellServices& recorder();
}
