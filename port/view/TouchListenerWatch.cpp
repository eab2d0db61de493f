/*
 * Keeps the set of frames whose documents listen to touch events at the moment and turns changes
 * of that set into one callback for the whole page. The injected script counts the listeners of
 * its own document and calls the bridge when the count leaves or reaches 0. The bridge hands this
 * to setFrameListening, which edits the set and ends in update. A frame leaves the set when its
 * script reports none left, when its new document asks for a bridge, or when the frame is
 * destroyed.
 */
#include "port/view/TouchListenerWatch.h"

#include <QWebFrame>

TouchListenerWatch::TouchListenerWatch(Changed changed, QObject* parent)
    : QObject(parent)
    , m_changed(std::move(changed))
{
}

// Repeating a frame's present state changes neither the set nor its connection, so a second report
// of the same kind does no harm.
void TouchListenerWatch::setFrameListening(QWebFrame* frame, bool listening)
{
    if (!frame)
        return;
    auto it = m_frames.find(frame);
    if (listening && it == m_frames.end()) {
        // The map is keyed by the bare pointer, so a dying frame has to take itself out. By then
        // the address serves just as a key.
        m_frames[frame] = connect(frame, &QObject::destroyed, this, [this, frame] { setFrameListening(frame, false); });
    } else if (!listening && it != m_frames.end()) {
        // Without this, each off and on of a frame would leave one more destroyed connection
        // behind.
        disconnect(it->second);
        m_frames.erase(it);
    }
    update();
}

QObject* TouchListenerWatch::bridgeFor(QWebFrame* frame)
{
    // If the frame was the last one listening, the callback gets false here, before the new
    // document's script can report anything. The bridge is made without a parent.
    setFrameListening(frame, false);
    return new TouchListenerBridge(this, frame);
}

void TouchListenerWatch::update()
{
    // With two listening frames, losing one leaves isListening() true and reports nothing; losing
    // the second reports false.
    if (isListening() == m_listening)
        return;
    // Stored before the callback runs, so a callback that leads back here does not report the same
    // change twice.
    m_listening = isListening();
    if (m_changed)
        m_changed(m_listening);
}

QString TouchListenerWatch::bridgeName()
{
    return QStringLiteral("__vqTouch");
}

QString TouchListenerWatch::scriptPart()
{
    return QStringLiteral(R"JS((function (bridge) {
  if (!bridge || typeof WeakMap !== 'function') return;
  var types = { touchstart: 1, touchmove: 1, touchend: 1, touchcancel: 1 };
  var names = ['ontouchstart', 'ontouchmove', 'ontouchend', 'ontouchcancel'];
  var count = 0, told = false;
  var change = function (d) {
    count = Math.max(0, count + d);
    if ((count > 0) !== told) {
      told = count > 0;
      bridge.listening(told);
    }
  };
  // Listeners, by target: a listener added twice is one, as the engine keeps it.
  var listeners = new WeakMap();
  var captureOf = function (o) { return typeof o === 'object' && o !== null ? !!o.capture : !!o; };
  var find = function (list, type, fn, capture) {
    for (var i = 0; i < list.length; ++i)
      if (list[i][0] === type && list[i][1] === fn && list[i][2] === capture) return i;
    return -1;
  };
  var proto = EventTarget.prototype, add = proto.addEventListener, remove = proto.removeEventListener;
  proto.addEventListener = function (type, fn, options) {
    var result = add.apply(this, arguments);
    type = String(type);
    if (fn && types[type] === 1 && this !== null && this !== undefined) {
      var list = listeners.get(this);
      if (!list) listeners.set(this, list = []);
      var capture = captureOf(options);
      if (find(list, type, fn, capture) < 0) {
        list.push([type, fn, capture]);
        change(1);
      }
    }
    return result;
  };
  proto.removeEventListener = function (type, fn, options) {
    var result = remove.apply(this, arguments);
    type = String(type);
    var list = types[type] === 1 && this !== null && this !== undefined ? listeners.get(this) : null;
    var i = list ? find(list, type, fn, captureOf(options)) : -1;
    if (i >= 0) {
      list.splice(i, 1);
      change(-1);
    }
    return result;
  };
  // Handler properties and attributes: whether each target has each handler.
  var handlers = new WeakMap();
  var mark = function (target, name, on) {
    var h = handlers.get(target);
    if (!h) handlers.set(target, h = {});
    if (!!h[name] === on) return;
    h[name] = on;
    change(on ? 1 : -1);
  };
  var wrap = function (holder, name) {
    var d = Object.getOwnPropertyDescriptor(holder, name);
    if (!d || !d.set || !d.get || !d.configurable) return;
    Object.defineProperty(holder, name, { configurable: true, enumerable: d.enumerable, get: d.get, set: function (v) {
      d.set.call(this, v);
      mark(this, name, typeof d.get.call(this) === 'function');
    } });
  };
  names.forEach(function (n) {
    wrap(Element.prototype, n);
    wrap(Document.prototype, n);
    wrap(window, n);
  });
  var selector = names.map(function (n) { return '[' + n + ']'; }).join(',');
  var markElement = function (e) {
    names.forEach(function (n) { if (e.hasAttribute(n)) mark(e, n, true); });
  };
  var scan = function (node) {
    if (!node || node.nodeType !== 1) return;
    markElement(node);
    var found = node.querySelectorAll(selector);
    for (var i = 0; i < found.length; ++i) markElement(found[i]);
  };
  if (typeof MutationObserver === 'function') {
    new MutationObserver(function (records) {
      records.forEach(function (r) {
        if (r.type === 'attributes')
          mark(r.target, r.attributeName, typeof r.target[r.attributeName] === 'function');
        else
          for (var i = 0; i < r.addedNodes.length; ++i) scan(r.addedNodes[i]);
      });
    }).observe(document, { childList: true, subtree: true, attributes: true, attributeFilter: names });
  }
  scan(document.documentElement);
})(window.__vqTouch);)JS");
}
