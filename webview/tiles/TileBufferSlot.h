#pragma once
#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

// The pixel memory of one tile's pictures. A picture's memory comes back here
// once its last copy is gone, and the tile's next draw paints into it instead
// of a fresh image: no allocation, and the pixels that did not change since
// that picture are already in place. The tile names each picture by a
// number, so it knows which picture came back. Thread-safe: pictures end on
// any thread.
class TileBufferSlot : public std::enable_shared_from_this<TileBufferSlot> {
public:
    struct Buffer {
        uchar* data = nullptr;
        QSize size;
        uint64_t serial = 0; // the picture it holds
    };

    TileBufferSlot() = default;
    ~TileBufferSlot();
    TileBufferSlot(const TileBufferSlot&) = delete;
    TileBufferSlot& operator=(const TileBufferSlot&) = delete;

    // The memory of a picture that came back, when it has `size` (one of
    // another size is freed); its pixels are those of picture `serial`.
    std::optional<Buffer> take(QSize size);
    // A premultiplied image over fresh memory of `size`, or over `reused`, for
    // picture `serial`; its memory comes back here when the image ends.
    QImage makeImage(QSize size, uint64_t serial, std::optional<Buffer> reused = std::nullopt);
    // Frees the memory kept for a next draw (the tile is idle).
    void drop();
    // The tile is gone: frees what is kept and keeps nothing more.
    void close();
    // Tests: whether memory is kept for a next draw.
    bool holdsBuffer();

private:
    struct Release;
    static void release(void* info);
    void keep(Buffer buffer);

    std::mutex m_mutex;
    std::optional<Buffer> m_kept;
    bool m_closed = false;
};
