#pragma once

namespace ui {

// A run of UTF-16 code units in a text, as text inputs report it to their
// delegates (location, length).
struct TextRange {
    int location = 0;
    int length = 0;

    int end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

} // namespace ui
