/*
 * Keeps at most one pixel buffer between the pictures of a tile. A draw calls take, paints through
 * the image from makeImage, and the end of that image's last copy runs release, which passes the
 * buffer to keep. Each image's record holds a reference to the slot, so the slot outlives its
 * images. A buffer has one owner at a time: the slot, the caller of take, or an image.
 */
#include "webview/tiles/TileBufferSlot.h"

#include "webview/tiles/MappedPixels.h"

namespace {

constexpr int kBytesPerPixel = 4;

size_t bytesOf(QSize size) { return size_t(size.width()) * size_t(size.height()) * kBytesPerPixel; }

void freeBuffer(const TileBufferSlot::Buffer& buffer) { mappedpixels::unmap(buffer.data, bytesOf(buffer.size)); }

} // namespace

// What an image's end needs to hand its memory back.
struct TileBufferSlot::Release {
    std::shared_ptr<TileBufferSlot> slot;
    Buffer buffer;
};

TileBufferSlot::~TileBufferSlot()
{
    if (m_kept)
        freeBuffer(*m_kept);
}

std::optional<TileBufferSlot::Buffer> TileBufferSlot::take(QSize size)
{
    std::optional<Buffer> kept;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Emptied under the lock, so two callers cannot get the same memory.
        kept = std::exchange(m_kept, std::nullopt);
    }
    if (kept && kept->size != size) {
        freeBuffer(*kept);
        return std::nullopt;
    }
    return kept;
}

QImage TileBufferSlot::makeImage(QSize size, uint64_t serial, std::optional<Buffer> reused)
{
    Buffer buffer;
    if (reused && reused->size == size) {
        buffer = *reused;
    } else {
        // Ownership of the reused buffer passed to this call, so one that does not fit is freed
        // here.
        if (reused)
            freeBuffer(*reused);
        buffer.data = mappedpixels::map(bytesOf(size));
        buffer.size = size;
    }
    if (!buffer.data)
        return QImage();
    buffer.serial = serial;
    auto* info = new Release { shared_from_this(), buffer };
    return QImage(buffer.data, size.width(), size.height(), size.width() * kBytesPerPixel, QImage::Format_ARGB32_Premultiplied,
                  &TileBufferSlot::release, info);
}

void TileBufferSlot::release(void* info)
{
    std::unique_ptr<Release> release(static_cast<Release*>(info));
    release->slot->keep(release->buffer);
}

void TileBufferSlot::keep(Buffer buffer)
{
    std::optional<Buffer> freed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed) {
            // Pictures can end out of order. With 7 kept, a returning 5 is freed at once, while a
            // returning 8 takes the place of 7.
            freed = buffer;
        } else {
            // The newest picture is the one the next draw is likeliest to follow.
            if (m_kept && m_kept->serial > buffer.serial)
                freed = buffer;
            else
                freed = std::exchange(m_kept, buffer);
        }
    }
    if (freed)
        freeBuffer(*freed);
}

void TileBufferSlot::drop()
{
    std::optional<Buffer> freed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        freed = std::exchange(m_kept, std::nullopt);
    }
    if (freed)
        freeBuffer(*freed);
}

void TileBufferSlot::close()
{
    {
        // The flag goes up first, so a picture ending before the drop cannot leave its buffer
        // behind.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    drop();
}

bool TileBufferSlot::holdsBuffer()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_kept.has_value();
}
