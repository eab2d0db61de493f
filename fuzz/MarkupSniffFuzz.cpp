// Markup sniffing reads only inside the bytes it is given, and a reply
// without a blank line is never markup.
#include "engine/page/MarkupSniff.h"
#include "fuzz/FuzzSupport.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so a read past the end shows under the sanitizer.
    std::vector<char> bytes(data, data + size);
    const bool markup = sniffMarkupBody(bytes.data(), bytes.size());
    bool blank = false;
    for (size_t i = 0; i + 3 < size && !blank; ++i)
        blank = std::memcmp(bytes.data() + i, "\r\n\r\n", 4) == 0;
    fuzz::check(blank || !markup);
    return 0;
}
