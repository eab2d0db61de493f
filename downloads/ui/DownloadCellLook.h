#pragma once
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

#include <QString>

namespace ui { class Image; class Label; }

// The grey of the cells' secondary texts, their labels and bar images.
namespace downloadcell {
ui::Color greyText();
platform::RefPtr<ui::Label> label(const ui::Rect& frame, double fontSize, const ui::Color& color,
    ui::TextAlignment alignment = ui::TextAlignment::Left);
platform::RefPtr<ui::Image> stretchable(const QString& name, int leftCap, int topCap);
}
