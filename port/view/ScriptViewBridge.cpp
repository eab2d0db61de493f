/*
 * Answers a page's scroll position and window size from the shell's view and sends its scroll
 * calls there. The injected script puts its own versions over the window's scroll functions and
 * size properties, and they read and call the bridge object. That object must be in the window
 * under bridgeName before the script runs, or the script returns at once and changes nothing.
 */
#include "port/view/ScriptViewBridge.h"

#include "engine/page/WebPageVq.h"
#include "port/window/CWebView.h"
#include "port/view/WindowView.h"
#include "port/window/PictureImageOwnerVq.h"

#include <algorithm>
#include <cmath>

int ScriptViewBridge::scrollX() const
{
    return m_window.pictureOwner().scrollPosition().x();
}

int ScriptViewBridge::scrollY() const
{
    return m_window.pictureOwner().scrollPosition().y();
}

// Before the shell gave its view, the page's own viewport stands in: a page
// never reads a zero-sized window.
int ScriptViewBridge::viewWidth() const
{
    const int width = m_window.view().visibleContentRect().width();
    // With no view width and no page either, the zero is returned as it is.
    return width > 0 || !m_window.page() ? width : m_window.page()->viewportSize().width();
}

int ScriptViewBridge::viewHeight() const
{
    const int height = m_window.view().visibleContentRect().height();
    return height > 0 || !m_window.page() ? height : m_window.page()->viewportSize().height();
}

void ScriptViewBridge::scrollTo(double x, double y)
{
    // Clamped before the cast, because converting a double outside int's range is undefined: 5e9
    // becomes 1000000000, 12.7 becomes 12, and NaN or infinity becomes 0.
    const auto whole = [](double v) { return std::isfinite(v) ? int(std::clamp(v, -1e9, 1e9)) : 0; };
    m_window.view().scriptScrollTo(QPoint(whole(x), whole(y)));
}

QString ScriptViewBridge::bridgeName()
{
    return QStringLiteral("__vqView");
}

QString ScriptViewBridge::scriptPart()
{
    // The element descriptors are fetched before they are replaced, so elements other than root
    // and body keep the engine's scrolling. A missing or non-numeric coordinate keeps the current
    // one: at x 30, scrollTo({top: 50}) goes to 30, 50. An anchor's rectangle is used without
    // adding the scroll position, because the engine's own position stays 0 and the rectangle is
    // already in contents coordinates.
    return QStringLiteral(R"JS((function (view) {
  if (!view) return;
  var sx = function () { return view.scrollX; }, sy = function () { return view.scrollY; };
  var num = function (v, d) { v = Number(v); return isFinite(v) ? v : d; };
  var to = function (x, y) {
    if (x !== null && typeof x === 'object') { y = 'top' in x ? x.top : sy(); x = 'left' in x ? x.left : sx(); }
    view.scrollTo(num(x, sx()), num(y, sy()));
  };
  window.scrollTo = to;
  window.scroll = to;
  window.scrollBy = function (dx, dy) {
    if (dx !== null && typeof dx === 'object') { dy = dx.top || 0; dx = dx.left || 0; }
    view.scrollTo(sx() + num(dx, 0), sy() + num(dy, 0));
  };
  var define = function (target, name, get, set) {
    try { Object.defineProperty(target, name, { get: get, set: set, configurable: true }); } catch (e) { }
  };
  define(window, 'scrollX', sx);
  define(window, 'scrollY', sy);
  define(window, 'pageXOffset', sx);
  define(window, 'pageYOffset', sy);
  define(window, 'innerWidth', function () { return view.viewWidth; });
  define(window, 'innerHeight', function () { return view.viewHeight; });
  // The document's own scroll, for the root and body elements only.
  var proto = Element.prototype;
  var own = function (name) { return Object.getOwnPropertyDescriptor(proto, name); };
  var top = own('scrollTop'), left = own('scrollLeft');
  var isRoot = function (e) { return e === document.documentElement || e === document.body; };
  if (top && top.get)
    define(proto, 'scrollTop', function () { return isRoot(this) ? sy() : top.get.call(this); },
      function (v) { if (isRoot(this)) to(sx(), v); else top.set.call(this, v); });
  if (left && left.get)
    define(proto, 'scrollLeft', function () { return isRoot(this) ? sx() : left.get.call(this); },
      function (v) { if (isRoot(this)) to(v, sy()); else left.set.call(this, v); });
  // In-page anchors move the shell's position.
  var anchor = function () {
    var name = decodeURIComponent(location.hash.slice(1));
    if (!name) return;
    var target = document.getElementById(name) || document.getElementsByName(name)[0];
    if (!target) return;
    var r = target.getBoundingClientRect();
    to(r.left, r.top);
  };
  window.addEventListener('hashchange', anchor, false);
})(window.__vqView);)JS");
}
