#pragma once

namespace ui {

// Whether a control animates a change of its state or shows it at once.
enum class Animated { No, Yes };

} // namespace ui
