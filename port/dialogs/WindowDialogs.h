#pragma once
#include <QString>

class CWebView;
class QNetworkReply;
class QNetworkRequest;
class QWebFrame;

// The engine window's dialogs and new windows: script confirm and prompt,
// the new window the shell makes, the file chooser's re-entrant wait,
// downloads and shell requests handed to the tab. Engine thread.
class WindowDialogs {
public:
    explicit WindowDialogs(CWebView& window)
        : m_window(window)
    {
    }
    WindowDialogs(const WindowDialogs&) = delete;
    WindowDialogs& operator=(const WindowDialogs&) = delete;

    bool runJavaScriptConfirm(const QString& message);
    bool runJavaScriptPrompt(const QString& message, const QString& defaultText, QString& result);
    // Window command 6; the shell's new window with this window's layout
    // style, or null.
    CWebView* createWindow(int flag, const QString& url);
    // Posts 46 with the focused field's rectangle and waits re-entrantly for
    // this window's engine command 80 or its close; a null path is no file.
    QString chooseFile();
    void fileChosen(const QString& path);                       // 80
    bool isChoosingFile() const;
    bool wantsCamera() const;
    // Window command 37 from a request and its response (null: started
    // without one). Nothing without a page.
    void download(const QNetworkRequest& request, const QNetworkReply* response);
    void requestShell(QWebFrame* frame, int kind, const QString& address, const QString& command, int argument);
    void postFormUrls(const QString& a, const QString& b);
    int askSelectionMenu();

private:
    CWebView& m_window;
};
