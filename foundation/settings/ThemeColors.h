#pragma once
#include <cstdint>

// The page colours the engine windows take (entries 0 and 1, or 2 and 3 in
// one of their modes).
struct ThemeColors {
    struct Entry {
        uint32_t argb;
        bool valid;
    };
    static constexpr int kCount = 16;
    Entry entries[kCount] = {
        {0xFF0062C3, true}, {0x336EE5FF, true}, {0x4C26292F, true}, {0x19202227, true},
        {0xFFB3CAE7, true}, {0xFFFFFFFF, true}, {0xB6CFEAFF, true}, {0x072048FF, true},
        {0xFF0865FF, true}, {0xFFFFFFFF, true}, {0xFFD6AC03, true}, {0x66FFF000, true},
        {0xFF0D93DF, true}, {0xFF0256C4, true}, {0x1D85D67F, true}, {0x1D85D600, true},
    };
};
