#pragma once
#include <QFont>
#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// Engine commands 69, 70, 95, 96 and 97: the shell replaces groups of the
// built-in images the engine draws, then the window's page is painted again
// (70 and 95 only when an image changed). The payload is a SkinImages record
// the dispatcher frees.
struct SkinImages {
    std::vector<QImage> images;
};

void registerSkinImageCommands();

// Engine command 98: the page-waiting animation's drawing values (process
// wide). The picture side registers the command, as it owns the animation.
struct WaitingAnimationValues {
    QImage image;
    int width = 0;
    int height = 0;
    std::optional<QFont> font;
    uint32_t colour = 0; // 0xRRGGBB
    uint8_t flag = 0;
    QString text;
};
