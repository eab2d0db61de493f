#pragma once
#include "foundation/thread/EngineCommandIds.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>

class CWebView;
struct EngineCommand;
struct EngineEventRecord;
struct EngineKeyEvent;
struct NaviRequest;
struct NaviSnapshot;
struct PagePropertiesRecord;

// The engine commands to one engine window, as typed calls from the main
// thread, one method per command: each makes its command with its own payload
// and queues it through the engine command queue, FIFO with every other
// command (the engine loop and every re-entrant wait on the engine thread
// serve it). A window that is gone by then drops the command in the
// dispatcher. The questions wait re-entrantly and are given up after
// `seconds` when the engine does not take them up (a page's script may hold
// it); they answer whether the command ran.
class EngineWindowProxy {
public:
    explicit EngineWindowProxy(CWebView* window = nullptr)
        : m_window(window)
    {
    }
    CWebView* window() const { return m_window; }

    void initPage(int mode);
    void destroyWindow();

    void keyEvent(const EngineKeyEvent& event);
    void touchEvent(const EngineEventRecord& event);

    // Nothing is queued while no operation is registered for loading.
    void loadUrl(const QString& address);
    void goBack();
    void goForward();
    void reload();
    void stopLoading();
    bool pageProperties(PagePropertiesRecord& record, double seconds);

    void setViewRect(const QRect& rect);
    void setZoom(float scale, bool flag);
    void computeInputRect();

    void clearCookies();
    void clearCaches();
    void clearFormAutoFill();
    void clearIcons();

    void setFieldText(const QString& text, int mode);
    void applySettings(uint32_t changedGroups);
    void searchSelection();
    void copySelectedText();
    void contextMenuItem(int tag);
    // 1 shown, 2 hidden.
    void setVisible(int state);
    void setActive(bool active);
    void applyActiveColours(bool active);
    // A null path: nothing was chosen.
    void fileChosen(const QString& path);
    void choosePopupRow(int row, int popupId);

    void setFormAutoFillOption(int answer);
    void answerElementRequest(int kind, int answer);
    void setSmartReaderEnabled(bool on);
    void setMenuSize(int width, int height);
    void removeHomeTabOfPage(int pageIndex);
    void selectHomeTab(int pageIndex);
    void selectHomeTabKeep(int pageIndex);
    bool myNaviCommand(NaviRequest& request, double seconds);

    // Posted like the commands, FIFO with them: the tab view's frame, which
    // the window keeps for its layout.
    void storeViewRect(const QRect& rect);
    // At once, from any thread: the window no longer calls its tab (the tab
    // is going; the window is closed later, in order).
    void detachHandler();

    // Questions on the window's state, answered on the engine thread while the
    // main thread waits re-entrantly. Given up after kQuestionTimeout seconds
    // when a page's script holds the engine; a question given up, or of a
    // window that is gone, answers false, empty or 0.
    static constexpr double kQuestionTimeout = 2.0;
    bool canGoBack() const;
    bool canGoForward() const;
    bool isInSmartReader() const;
    // On one of the local "ext:lp:lp_" pages.
    bool isOnLocalPage() const;
    QPoint inputOrigin() const;
    bool isThumbnailMode() const;
    // Answers that are read together, in one question: each question waits
    // for the engine's current step (a piece of a page being read, say).
    struct NavigationState {
        bool canGoBack = false;
        bool canGoForward = false;
        bool inSmartReader = false;
    };
    NavigationState navigationState() const;
    struct ZoomState {
        bool thumbnailMode = false;
        bool onLocalPage = false;
        // False when the engine was held past the question's bound: neither
        // flag is known.
        bool answered = false;
    };
    ZoomState zoomState() const;
    QRect viewRect() const;
    struct ContentGeometry {
        int width = 0;
        int height = 0;
        int x = 0;
        int y = 0;
        // False when the engine was held past the question's bound: the
        // size is unknown, not 0 × 0.
        bool answered = false;
    };
    ContentGeometry contentsSizeAndOffset() const;
    // The fixed viewport scale, or the zoom when there is none.
    float viewportZoom() const;
    struct VisitState {
        bool hasWindow = false;
        QString address;
        bool documentFlag = false;
        bool pluginFlag = false;
    };
    VisitState visitState() const;
    // These two run a snippet in the page, which the page can hold: given up
    // also once begun.
    QRect inputRect() const;
    // Whether typed text would reach a field of the page.
    bool acceptsText() const;

private:
    EngineCommand* command(ecmd::Id type) const;
    void post(ecmd::Id type);
    void postValue(ecmd::Id type, intptr_t value);
    template<typename T>
    void postRecord(ecmd::Id type, T record);
    // The record is lent to the engine for the command.
    template<typename T>
    bool ask(ecmd::Id type, T& record, double seconds);

    CWebView* m_window;
};

// Process-wide engine commands (no window) from the main thread.
namespace EngineProxy {
void purgeMemory();
// Waits for the navigation model's snapshot; filled when the command ran.
// Answers false when the engine did not take the question up within seconds;
// it is then dropped, never run later.
bool naviSnapshot(NaviSnapshot& snapshot, double seconds);
} // namespace EngineProxy
