#pragma once
#include <QRegion>
#include <memory>

class QObject;
class QPainter;

// What the engine painted since its repaint notices were last delivered.
// The engine posts its repaint notices, so those raised by the layout a
// paint runs first (a document still loading grows at every one) arrive
// after that paint: inside the painted area they ask again for the picture
// just made, and answered they make the next paint lay out again. A mark
// posted after each paint comes after every notice raised up to it; notices
// raised later come after the mark and pass whole. Engine thread.
class PaintedArea {
public:
    PaintedArea();

    // After a paint of `rect` (contents coordinates) into the painter, within
    // the viewport; the context is the page, whose thread delivers the notices.
    void painted(const QPainter& painter, const QRect& rect, const QRect& viewport, QObject& context);
    // The part of a repaint notice's rectangle (from the page given) that no
    // paint of that page has covered since the notice was raised.
    QRegion notPainted(const QRect& rect, const QObject& page) const;

private:
    struct State {
        QRegion painted;
        const QObject* page = nullptr;
        bool markPosted = false;
    };
    std::shared_ptr<State> m_state;
};
