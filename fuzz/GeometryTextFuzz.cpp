// Rectangle texts from the user defaults: any text reads as a rectangle, and
// a rectangle written out reads back as itself.
#include "fuzz/FuzzSupport.h"
#include "platform/ui/Geometry.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    const ui::Rect rect = ui::rectFromString(text);
    fuzz::check(std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) && std::isfinite(rect.height()));
    fuzz::check(ui::rectFromString(ui::stringFromRect(rect)) == rect);
    return 0;
}
