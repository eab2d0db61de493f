#include "port/dialogs/LeavingPage.h"

#include <QWebFrame>

namespace leavingpage {

QString scriptPart()
{
    // A read-only mark the page cannot set; cleared once the dispatch (and
    // the question that follows it in the same task) is over.
    return QStringLiteral(R"JS((function () {
  var leaving = false;
  try {
    Object.defineProperty(window, '__vqLeaving', { get: function () { return leaving; }, configurable: false });
  } catch (e) { return; }
  window.addEventListener('beforeunload', function () {
    leaving = true;
    setTimeout(function () { leaving = false; }, 0);
  }, true);
})();)JS");
}

bool isLeaving(QWebFrame* frame)
{
    return frame && frame->evaluateJavaScript(QStringLiteral("window.__vqLeaving === true")).toBool();
}

} // namespace leavingpage
