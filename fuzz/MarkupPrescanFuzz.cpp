// The markup prescan ends by the limit, and the answer does not depend on
// how the bytes were split into pieces.
#include "hooks/MarkupPrescan.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    MarkupPrescan whole;
    whole.feed(bytes);
    MarkupPrescan pieces;
    for (int i = 0; i < bytes.size(); i += 7)
        pieces.feed(bytes.mid(i, 7));
    fuzz::check(whole.marksMobilePage() == pieces.marksMobilePage());
    fuzz::check(bytes.size() < MarkupPrescan::kLimit || whole.done());
    return 0;
}
