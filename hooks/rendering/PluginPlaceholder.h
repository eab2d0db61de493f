#pragma once
#include <QImage>
#include <QString>
#include <QUrl>

class PluginFactoryVq;
class QWebElement;

// What stands in an embed or object that does not run here: a bordered box
// with the state's picture and the replacement text below it when there is
// room, or, while a plug-in loads, a progress bar with a cancel button.
// States: 1 plug-ins are switched off, 2 no plug-in for the content, 3 to 6
// what the page's plug-in code reports (4 loading).
namespace PluginPlaceholder {

struct Content {
    int state = 0; // 0: none stands
    float progress = 0;
};
// The element's state: off, no plug-in offered for its type, or the plug-in
// code's report (none yet: 0).
Content stateOf(const QWebElement& element, const QUrl& base, bool pluginsOff, const PluginFactoryVq* plugins);

// The built-in image slot of a state, or -1 for none.
int pictureSlot(int state);
QImage paint(const QSize& content, const Content& state, bool night, const QString& text);

} // namespace PluginPlaceholder
