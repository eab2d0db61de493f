#pragma once
#include <cstddef>
#include <cstdint>

// Copies rows of 32-bit pixels into memory that will not be read again soon
// (a tile picture drawn over memory shown two repaints ago): the stores go
// around the cache, so a cold destination is not read in first. The stores
// are ordered before return, so the pixels may be handed to another thread.
namespace pixelrows {

// `height` rows of `width` pixels; strides in bytes.
void copyStreaming(uint32_t* dst, size_t dstStride, const uint32_t* src, size_t srcStride, int width, int height);

} // namespace pixelrows
