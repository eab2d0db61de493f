#pragma once
#include <QImage>
#include <QRect>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TileBlockPool;

// The pixel memory of one batch of tiles, laid out as the batch (one mapping,
// rows as wide as the tiles' bounding box), so that the page paints the batch
// once where its pictures live: each tile's picture is a window of the block.
// The memory lives while any window does, then goes back to its pool. Windows
// end on any thread.
class TileBlock {
public:
    // What the memory holds: its rectangle in the batch's pixels (canvas
    // (0, 0) at the origin), the batch's scale, and which picture each
    // window's pixels hold.
    struct Region {
        QRect pixels; // in the block
        uint64_t serial;
    };
    struct Memory {
        uchar* data = nullptr;
        size_t bytes = 0;
        QRect layout;
        double scale = 0;
        std::vector<Region> regions;
    };

    TileBlock(Memory memory, std::shared_ptr<TileBlockPool> pool);
    ~TileBlock();
    TileBlock(const TileBlock&) = delete;
    TileBlock& operator=(const TileBlock&) = delete;

    const QRect& layout() const { return m_memory.layout; }
    // The whole block as one image, for a painter of all its windows.
    static QImage whole(const std::shared_ptr<TileBlock>& block);
    // The window over `pixels` (block coordinates) for picture `serial`;
    // null when `pixels` is not inside the block.
    static QImage window(const std::shared_ptr<TileBlock>& block, const QRect& pixels, uint64_t serial);
    // The picture the memory under `pixels` held before this batch (0: none known).
    uint64_t heldSerial(const QRect& pixels) const;
    // Fewer than half of the block's memory is still shown by a window.
    bool isSparse() const;

private:
    struct Keep;
    static void release(void* info);

    Memory m_memory;
    std::vector<Region> m_held;
    std::shared_ptr<TileBlockPool> m_pool;
    std::mutex m_regionsMutex;
    std::atomic<int64_t> m_livePixels { 0 };
};

// The block memory of one tiled layer that came back, for its next batch: a
// screen's block costs more to fault in than to paint into. Keeps at most two
// (the shown batch's and the one before); freed when the layer idles. Any thread.
class TileBlockPool : public std::enable_shared_from_this<TileBlockPool> {
public:
    TileBlockPool() = default;
    ~TileBlockPool();
    TileBlockPool(const TileBlockPool&) = delete;
    TileBlockPool& operator=(const TileBlockPool&) = delete;

    // A block over `layout` (batch pixels) at `scale`: memory that came back
    // with the same layout first (its pixels still hold its windows'
    // pictures), else other memory large enough, else fresh; null when the
    // system has none.
    std::shared_ptr<TileBlock> take(const QRect& layout, double scale);
    // Frees the memory kept.
    void drop();
    // The layer is gone: frees what is kept and keeps nothing more.
    void close();
    // Tests: the number of blocks kept.
    int keptCount();

private:
    friend class TileBlock;
    void keep(TileBlock::Memory memory);

    std::mutex m_mutex;
    std::vector<TileBlock::Memory> m_kept;
    bool m_closed = false;
};
