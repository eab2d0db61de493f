/*
 * Maps pixel memory for a batch, hands out images over parts of it and recycles the mapping. The
 * pool's take finds or maps memory and wraps it in a block; each image made over the block holds a
 * reference to it, so the end of the last reference runs the destructor, which gives the memory
 * back to the pool for a later take. Blocks hold the pool while the pool holds bare memory, so no
 * reference cycle forms. The pool's mutex guards its list and closed flag, and mapping and
 * unmapping run outside it.
 */
#include "webview/tiles/TileBlock.h"

#include "webview/tiles/MappedPixels.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBytesPerPixel = 4;
constexpr size_t kKeptBlocks = 2;

size_t bytesOf(const QRect& layout) { return size_t(layout.width()) * size_t(layout.height()) * kBytesPerPixel; }

void unmap(const TileBlock::Memory& memory) { mappedpixels::unmap(memory.data, memory.bytes); }

} // namespace

// What an image over the block needs to end: the block, and its pixel count
// when it is a window.
struct TileBlock::Keep {
    std::shared_ptr<TileBlock> block;
    int64_t pixels;
};

// The regions that came with the memory move into m_held, which leaves an empty list for this
// batch's windows. m_memory is declared before m_held, so it is already filled when the exchange
// reads it. Nothing changes m_held afterwards, so heldSerial reads it without the mutex.
TileBlock::TileBlock(Memory memory, std::shared_ptr<TileBlockPool> pool)
    : m_memory(std::move(memory))
    , m_held(std::exchange(m_memory.regions, {}))
    , m_pool(std::move(pool))
{
}

TileBlock::~TileBlock()
{
    if (m_pool)
        m_pool->keep(std::move(m_memory));
    else
        unmap(m_memory);
}

QImage TileBlock::whole(const std::shared_ptr<TileBlock>& block)
{
    const QRect& layout = block->m_memory.layout;
    // Counts zero pixels: this image keeps the block alive but does not make it look less sparse.
    return QImage(block->m_memory.data, layout.width(), layout.height(), layout.width() * kBytesPerPixel,
                  QImage::Format_ARGB32_Premultiplied, &TileBlock::release, new Keep { block, 0 });
}

QImage TileBlock::window(const std::shared_ptr<TileBlock>& block, const QRect& pixels, uint64_t serial)
{
    const QRect& layout = block->m_memory.layout;
    // Block coordinates start at (0, 0) wherever the layout lies in the batch, so only its size
    // matters here.
    if (pixels.isEmpty() || !QRect(QPoint(0, 0), layout.size()).contains(pixels))
        return QImage();
    {
        std::lock_guard<std::mutex> lock(block->m_regionsMutex);
        block->m_memory.regions.push_back({ pixels, serial });
    }
    const int64_t count = int64_t(pixels.width()) * pixels.height();
    block->m_livePixels += count;
    const int stride = layout.width() * kBytesPerPixel;
    // Rows step by the block's full width. In a block 512 pixels wide, a window at (256, 2) starts
    // at byte 2 * 2048 + 1024 = 5120.
    uchar* data = block->m_memory.data + size_t(pixels.y()) * size_t(stride) + size_t(pixels.x()) * kBytesPerPixel;
    return QImage(data, pixels.width(), pixels.height(), stride, QImage::Format_ARGB32_Premultiplied, &TileBlock::release,
                  new Keep { block, count });
}

void TileBlock::release(void* info)
{
    // Freed on return, after the count went down: this may be the block's last reference, and the
    // block must still exist for the subtraction.
    std::unique_ptr<Keep> keep(static_cast<Keep*>(info));
    keep->block->m_livePixels -= keep->pixels;
}

uint64_t TileBlock::heldSerial(const QRect& pixels) const
{
    for (const Region& region : m_held)
        if (region.pixels == pixels)
            return region.serial;
    return 0;
}

bool TileBlock::isSparse() const
{
    // Against the whole mapping: memory taken over from a larger batch counts.
    return size_t(m_livePixels.load()) * kBytesPerPixel * 2 < m_memory.bytes;
}

TileBlockPool::~TileBlockPool()
{
    for (const TileBlock::Memory& memory : m_kept)
        unmap(memory);
}

std::shared_ptr<TileBlock> TileBlockPool::take(const QRect& layout, double scale)
{
    const size_t bytes = bytesOf(layout);
    if (bytes == 0)
        return nullptr;
    TileBlock::Memory memory;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto same = std::find_if(m_kept.begin(), m_kept.end(), [&](const TileBlock::Memory& kept) {
            return kept.layout == layout && std::fabs(kept.scale - scale) < 1e-9;
        });
        if (same == m_kept.end())
            same = std::find_if(m_kept.begin(), m_kept.end(), [&](const TileBlock::Memory& kept) {
                // For a need of 1000 bytes, kept memory of 1000 to 2000 bytes will do.
                return kept.bytes >= bytes && kept.bytes <= 2 * bytes; // not a screen's memory for two tiles
            });
        if (same != m_kept.end()) {
            memory = std::move(*same);
            m_kept.erase(same);
            found = true;
        }
    }
    if (!found) {
        memory.data = mappedpixels::map(bytes);
        memory.bytes = bytes;
        if (!memory.data)
            return nullptr;
    }
    if (memory.layout != layout || std::fabs(memory.scale - scale) >= 1e-9)
        memory.regions.clear(); // laid out anew: its pixels hold no picture
    memory.layout = layout;
    memory.scale = scale;
    // The block shares ownership of the pool, so the pool itself must be owned by a shared_ptr.
    return std::make_shared<TileBlock>(std::move(memory), shared_from_this());
}

void TileBlockPool::keep(TileBlock::Memory memory)
{
    std::vector<TileBlock::Memory> freed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed) {
            freed.push_back(std::move(memory));
        } else {
            // The newest first: the next batch is likeliest to follow it.
            m_kept.insert(m_kept.begin(), std::move(memory));
            while (m_kept.size() > kKeptBlocks) {
                freed.push_back(std::move(m_kept.back()));
                m_kept.pop_back();
            }
        }
    }
    for (const TileBlock::Memory& each : freed)
        unmap(each);
}

void TileBlockPool::drop()
{
    std::vector<TileBlock::Memory> freed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        freed.swap(m_kept);
    }
    for (const TileBlock::Memory& each : freed)
        unmap(each);
}

void TileBlockPool::close()
{
    {
        // Closed before the drop: a block ending between the two is then freed by keep, not stored
        // in a list already emptied.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    drop();
}

int TileBlockPool::keptCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_kept.size());
}
