#pragma once
#include <QString>

class CWebView;
class QWebFrame;
class QWebPage;

// Steps of a page's navigations that concern the engine window: links
// opened from the browser's own pages are remembered, a followed http link
// names the page until its title comes, and a "wnd:" page reloads through
// the window's own road. Engine thread only.
namespace NavigationSteps {

// "ext:lp:lp_navi" and "ext:lp:sl_sidebar_android", any case.
bool isNavigationPage(const QString& address);
// A link (or script load) of the window's page, before the link dispatcher.
void noteInternalPageLink(CWebView& window, const QString& address);
// A link the engine loads in the frame itself (the dispatcher let it).
void titleNotice(CWebView& window, QWebFrame& frame, const QString& address, bool sameDocument);
// A reload of the frame: true when the window took it over.
bool reloadThroughWindow(CWebView& window, QWebFrame& frame, const QString& address);

} // namespace NavigationSteps
