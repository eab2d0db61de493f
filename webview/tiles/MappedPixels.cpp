/*
 * Gives tile images their own anonymous mappings: image() wraps one from map(), and QImage's
 * cleanup callback gives it back through unmap().
 */
#include "webview/tiles/MappedPixels.h"

#include <sys/mman.h>

namespace mappedpixels {

namespace {

constexpr int kBytesPerPixel = 4;

// The cleanup callback gets a single pointer, but munmap needs the length too.
struct Mapping {
    uchar* data;
    size_t bytes;
};

void unmapImage(void* info)
{
    auto* mapping = static_cast<Mapping*>(info);
    unmap(mapping->data, mapping->bytes);
    delete mapping;
}

} // namespace

uchar* map(size_t bytes)
{
    // mmap refuses a length of zero.
    if (bytes == 0)
        return nullptr;
    void* data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return data == MAP_FAILED ? nullptr : static_cast<uchar*>(data);
}

void unmap(uchar* data, size_t bytes)
{
    if (data)
        ::munmap(data, bytes);
}

QImage image(QSize size)
{
    if (size.isEmpty())
        return QImage();
    // Widened before multiplying, so a large size cannot overflow int.
    const size_t bytes = size_t(size.width()) * size_t(size.height()) * kBytesPerPixel;
    uchar* data = map(bytes);
    if (!data)
        return QImage();
    return QImage(data, size.width(), size.height(), size.width() * kBytesPerPixel, QImage::Format_ARGB32_Premultiplied, &unmapImage,
                  new Mapping { data, bytes });
}

} // namespace mappedpixels
