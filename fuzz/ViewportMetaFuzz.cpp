// Viewport meta content: any text parses, and every scale is 0 or in [0.1, 10].
#include "engine/page/ViewportMeta.h"
#include "fuzz/FuzzSupport.h"

namespace {
bool usable(float scale)
{
    return scale == 0 || (scale >= 0.1f && scale <= 10.0f);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString content = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    const ViewportMeta meta = ViewportMeta::parse(content);
    fuzz::check(usable(meta.initialScale) && usable(meta.minimumScale) && usable(meta.maximumScale));
    fuzz::check(meta.width >= -1 && meta.width <= 10000);
    return 0;
}
