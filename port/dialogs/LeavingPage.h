#pragma once
#include <QString>

class QWebFrame;

// Leaving a page never asks the user: the engine hands the page's
// "beforeunload" question to the confirm panel, so a script part marks the
// document while that event is dispatched and the confirm is answered "leave"
// without a panel. Engine thread.
namespace leavingpage {

// Registered first in every frame: it runs ahead of the page's own listeners.
QString scriptPart();
// True while the frame's document dispatches "beforeunload".
bool isLeaving(QWebFrame* frame);

} // namespace leavingpage
