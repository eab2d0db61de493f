/*
 * Passes the page's questions on to WindowDialogs, which talks to the shell, and answers some of
 * them directly. Once the window is closed, confirm and prompt are refused, and a new window or a
 * file is answered with null or an empty path.
 */
#include "port/dialogs/WindowDialogs.h"
#include "port/window/PageClientVq.h"

#include "engine/page/WebPageVq.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/settings/SettingsSnapshot.h"
#include "port/dialogs/LeavingPage.h"
#include "port/window/CWebView.h"
#include "port/window/WindowCallbackScope.h"

// The page's dialogs, new windows, file pickers and downloads, each inside a
// callback scope of the window (a close meanwhile only closes it).

bool PageClientVq::javaScriptConfirm(QWebFrame* frame, const QString& message)
{
    if (m_window.isClosed())
        return false;
    // The page's "leave this page?" question: the user leaves without it.
    if (leavingpage::isLeaving(frame))
        return true;
    WindowCallbackScope scope(m_window);
    return m_window.dialogs().runJavaScriptConfirm(message);
}

bool PageClientVq::javaScriptPrompt(QWebFrame*, const QString& message, const QString& defaultText, QString* result)
{
    if (m_window.isClosed())
        return false;
    WindowCallbackScope scope(m_window);
    QString text;
    const bool accepted = m_window.dialogs().runJavaScriptPrompt(message, defaultText, text);
    // A refused prompt leaves the caller's string untouched.
    if (accepted && result)
        *result = text;
    return accepted;
}

QWebPage* PageClientVq::createWindow(const QString& linkAddress)
{
    if (m_window.isClosed())
        return nullptr;
    WindowCallbackScope scope(m_window);
    int flag = 0;
    // Only link policy 3 gives flag 1; a window opened without an address keeps 0 whatever the
    // setting.
    if (!linkAddress.isEmpty() && m_window.settings())
        flag = m_window.settings()->snapshot()->values.page.LinkOpenPolicy == 3 ? 1 : 0;
    CWebView* made = m_window.dialogs().createWindow(flag, linkAddress);
    return made ? made->page() : nullptr;
}

QString PageClientVq::chooseFile(QWebFrame*)
{
    if (m_window.isClosed())
        return QString();
    // chooseFile opens its own callback scope around its wait.
    return m_window.dialogs().chooseFile();
}

void PageClientVq::downloadRequested(const QNetworkRequest& request)
{
    // No reply is passed, so the record is built as a GET from the request alone.
    m_window.dialogs().download(request, nullptr);
}
