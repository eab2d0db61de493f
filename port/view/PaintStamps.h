#pragma once
#include <QObject>
#include <cstdint>
#include <memory>

// Numbers the engine window's page paints and tells, for each repaint
// notice, the first paint that began after the notice was raised. The engine
// posts its repaint notices, so those raised by the layout a paint runs first
// arrive after that paint. A mark posted after each paint comes after every
// notice raised up to its end: a notice delivered before the mark of paint N
// (and after that of paint N - 1) was raised before paint N drew, and a tile
// that paint N drew already shows its change. Engine thread.
class PaintStamps {
public:
    // Before a paint: its number.
    uint64_t paintBegins() { return ++m_begun; }
    // After the paint of that number.
    void paintEnded(uint64_t paint);
    // For a notice delivered now: the paint it was raised before the end of.
    uint64_t noticeRaisedBefore() const { return m_state->marked + 1; }

private:
    struct State {
        uint64_t marked = 0; // the last paint whose mark was delivered
    };
    uint64_t m_begun = 0;
    std::shared_ptr<State> m_state = std::make_shared<State>();
    // The marks' receiver, made on the engine thread by the first paint.
    std::unique_ptr<QObject> m_markContext;
};
