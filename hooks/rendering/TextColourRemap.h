#pragma once
#include <QRgb>
#include <QString>
#include <optional>

// How page text is re-coloured: with the night skin every colour goes to a
// small muted palette (own colours on the local navigation and sidebar pages);
// by day with images off, text too close to its background is inverted.
// Colours are AARRGGBB.
namespace TextColourRemap {

// The general night table. link and visited are the document's colours.
QRgb nightColour(QRgb colour, QRgb link, QRgb visited);

enum class LocalPage { None, Navigation, Sidebar };
// Which own page an internal document is (letters in any case).
LocalPage localPageOf(const QString& address);
// The colour of text on an own page: on the navigation page, text whose
// containing block listens for clicks stands out.
QRgb localPageColour(LocalPage page, bool inClickableBlock);

// By day with images off: the colour with its red, green and blue inverted
// when it is within 200 (summed channel distance) of the background; else none.
std::optional<QRgb> imagesOffColour(QRgb colour, QRgb background);

} // namespace TextColourRemap
