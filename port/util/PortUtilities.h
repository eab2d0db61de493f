#pragma once
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>

class QWebPage;
class WebViewImage;

// Small stateless helpers of the engine port. Engine thread.

// Every white-space character other than the space becomes one space; the
// length stays.
void collapseWhitespace(QString& text);

// A rectangle of the picture image (at its scale) in contents coordinates.
QRect scaleRectToContents(float scale, const QRect& rect, bool enclosing);
QRect scaleRectToContents(const WebViewImage& image, const QRect& rect, bool enclosing);

// A left-button engine mouse event without modifiers.
std::unique_ptr<QMouseEvent> makeMouseEvent(const QPoint& position, const QPoint& globalPosition, QEvent::Type type);

// The shell's key record: type 512 is a release, anything else a press; the
// key value is both the key and the native code; no text, no modifiers.
std::unique_ptr<QKeyEvent> makeKeyEvent(int type, int key);

// The page's selected text as plain text; null without a page.
QString selectedText(const QWebPage* page);
