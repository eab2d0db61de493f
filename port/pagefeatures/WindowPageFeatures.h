#pragma once
#include <QString>

class CWebView;
class IElementRequest;
class QWebElement;
struct FindRequest;
struct NaviRequest;

// The engine window's page features: find in page, ad blocks and link
// clicks the hooks report, image stepping, the selection's text to the
// shell, the navigation page's commands, and the shell's answers to form
// and element requests. Engine thread.
class WindowPageFeatures {
public:
    explicit WindowPageFeatures(CWebView& window)
        : m_window(window)
    {
    }
    WindowPageFeatures(const WindowPageFeatures&) = delete;
    WindowPageFeatures& operator=(const WindowPageFeatures&) = delete;

    int findInPage(FindRequest& request);                        // 62
    void clearFindHighlight();                                   // 63
    int findMatchCount() const;
    void handleAdDiv(const QString& html);                       // 85
    void handleLinkClick(const QString& address);                // 86
    void stepImage(bool forward);                                // 100, 101
    void setImageCursor(const QWebElement& image);
    void postSelectedText();                                     // 48
    void postTrimmedSelection();                                 // 49
    void searchSelection();                                      // 51
    void copySelectedText();                                     // 52
    void copyFocusedAddress();                                   // 53
    void copyFocusedLinkText();                                  // 54
    void copyCurrentUrl();                                       // 55
    void handleMyNaviCommand(NaviRequest& request);              // 105
    // What the navigation page's element rebuilds when told to refresh.
    struct MyNaviRefresh {
        bool layoutOnly = false;
        bool reset = false;
    };
    void refreshMyNaviElement(const MyNaviRefresh& how);
    QString pendingMyNaviUrl() const;
    // A finished main-frame load ends the wait for the navigation address.
    void clearPendingMyNaviUrl() { m_pendingNaviAddress.clear(); }
    void setFormAutoFillOption(int answer);                      // 87
    void clearFormAutoFill();                                    // 89
    void postElementRequest(IElementRequest* element, int kind, const QString& text);
    void forgetElementRequest(IElementRequest* element);
    void answerElementRequest(int type, int value);              // 88

private:
    CWebView& m_window;
    QString m_pendingNaviAddress;
    IElementRequest* m_awaitedElement = nullptr;
};
