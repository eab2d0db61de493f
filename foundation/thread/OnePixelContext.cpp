#include "foundation/thread/OnePixelContext.h"

void OnePixelContext::create(int width, int height, void* pixelBuffer)
{
    m_width = width;
    m_height = height;
    if (pixelBuffer)
        m_context = std::make_unique<QImage>(static_cast<uchar*>(pixelBuffer), 1, 1, 4, QImage::Format_RGBA8888_Premultiplied);
    else
        m_context = std::make_unique<QImage>(1, 1, QImage::Format_RGBA8888_Premultiplied);
}

bool OnePixelContext::isSameSize(int width, int height)
{
    // An empty size leaves the remembered one alone: after 800x600, asking 0x600 answers false and
    // 800x600 still matches.
    if (width == 0 || height == 0)
        return false;
    if (width == m_width && height == m_height)
        return true;
    m_width = width;
    m_height = height;
    return false;
}

void OnePixelContext::release()
{
    m_width = 0;
    m_height = 0;
    m_context.reset();
}
