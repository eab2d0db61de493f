#pragma once
#include <QImage>
#include <vector>

// Engine commands 69, 70, 95, 96 and 97: the shell replaces groups of the
// built-in images the engine draws, then the window's page is painted again
// (70 and 95 only when an image changed). The payload is a SkinImages record
// the dispatcher frees.
struct SkinImages {
    std::vector<QImage> images;
};

void registerSkinImageCommands();
