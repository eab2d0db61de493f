#pragma once
#include <QVariant>
#include <QWebElement>
#include <QWebFrame>

// Runs one of the system's own scripts in the frame's document. It goes
// through the document element, which the engine runs also while the user
// has turned scripts off (the frame's own evaluation then answers nothing);
// the script sees the page's global object as the page's scripts do.
inline QVariant runInDocument(QWebFrame& frame, const QString& script)
{
    QWebElement root = frame.documentElement();
    return root.isNull() ? frame.evaluateJavaScript(script) : root.evaluateJavaScript(script);
}
