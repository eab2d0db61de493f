#pragma once
#include <QImage>
#include <QString>

// What stands in an embed or object that does not run: a bordered box with
// the state's picture and the replacement text below it when there is room.
// States: 1 plug-ins are switched off, 2 no plug-in for the content.
namespace PluginPlaceholder {

// The built-in image slot of a state, or -1 for none.
int pictureSlot(int state);
QImage paint(const QSize& content, int state, bool night, const QString& text);

} // namespace PluginPlaceholder
