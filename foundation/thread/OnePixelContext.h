#pragma once
#include <QImage>
#include <memory>

// The engine thread's drawing target when there is nothing real to draw into:
// a 1x1 premultiplied RGBA bitmap that remembers the size it was made for.
class OnePixelContext {
public:
    OnePixelContext() = default;
    // Remembers the size; the bitmap stays 1x1. A null buffer lets the image
    // own its memory; a given buffer must hold 4 bytes and outlive the context.
    void create(int width, int height, void* pixelBuffer);
    // False when either side is 0; true when both equal the remembered size;
    // otherwise remembers the new size and answers false.
    bool isSameSize(int width, int height);
    void release();

    QImage* context() const { return m_context.get(); }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    std::unique_ptr<QImage> m_context;
    int m_width = 0;
    int m_height = 0;
};
