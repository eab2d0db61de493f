/*
 * Copies each row in three stretches: single pixels up to an aligned address, streamed groups of
 * four, then the remainder.
 */
#include "webview/tiles/PixelRowCopy.h"

#include <cstring>
#include <emmintrin.h>

namespace pixelrows {

void copyStreaming(uint32_t* dst, size_t dstStride, const uint32_t* src, size_t srcStride, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    for (int y = 0; y < height; ++y) {
        uint32_t* d = reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(dst) + size_t(y) * dstStride);
        const uint32_t* s = reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(src) + size_t(y) * srcStride);
        // Alignment is found anew for each row, as a stride need not be a multiple of 16. With d 8
        // bytes past a boundary and width 11: 2 single pixels, 2 groups, 1 left over.
        int n = width;
        // Plain stores up to the first 16-byte boundary (pixels are 4-aligned).
        while (n > 0 && (reinterpret_cast<uintptr_t>(d) & 15) != 0) {
            *d++ = *s++;
            --n;
        }
        for (; n >= 4; n -= 4, d += 4, s += 4)
            _mm_stream_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
        if (n > 0)
            std::memcpy(d, s, size_t(n) * sizeof(uint32_t));
    }
    _mm_sfence();
}

} // namespace pixelrows
