/*
 * Maps one text colour to another by exact matches, channel ranges and distances; the functions
 * share no state.
 */
#include "hooks/rendering/TextColourRemap.h"

#include <cstdlib>

namespace TextColourRemap {

namespace {
// Both bounds are inclusive, and alpha is not looked at.
bool allChannelsIn(QRgb c, int low, int high)
{
    for (int channel : { qRed(c), qGreen(c), qBlue(c) }) {
        if (channel < low || channel > high)
            return false;
    }
    return true;
}
} // namespace

// The first match wins, so a link colour that is also black gets the link's night colour. Exact
// matches include alpha.
QRgb nightColour(QRgb c, QRgb link, QRgb visited)
{
    if (c == link)
        return 0xFF284466u;
    if (c == visited)
        return 0xFF500050u;
    if (c == 0xFFFF7B00u)
        return 0xFF6F3F10u;
    if (c == 0xFF00B704u)
        return 0xFF155F17u;
    // 64 still counts as dark: dark blue 000040 joins the black text.
    if (c == 0xFF000000u || allChannelsIn(c, 0, 64))
        return 0xFF39414Bu;
    // Middle greys such as 808080, with 128 in each channel.
    if (allChannelsIn(c, 128, 160))
        return 0xFF384049u;
    return 0xFF1A375Fu;
}

LocalPage localPageOf(const QString& address)
{
    if (address.startsWith(QLatin1String("ext:lp:lp_navi"), Qt::CaseInsensitive))
        return LocalPage::Navigation;
    if (address.startsWith(QLatin1String("ext:lp:sl_sidebar"), Qt::CaseInsensitive))
        return LocalPage::Sidebar;
    return LocalPage::None;
}

QRgb localPageColour(LocalPage page, bool inClickableBlock)
{
    if (page == LocalPage::Navigation && !inClickableBlock)
        return 0xFF424A52u;
    return 0xFF6C7A8Au;
}

// CCCCCC on white is 3 * 51 = 153 away and becomes 333333; 777777 is 3 * 136 = 408 away and stays.
std::optional<QRgb> imagesOffColour(QRgb c, QRgb background)
{
    const int distance = std::abs(qRed(c) - qRed(background)) + std::abs(qGreen(c) - qGreen(background))
        + std::abs(qBlue(c) - qBlue(background));
    if (distance >= 200)
        return std::nullopt;
    // The mask leaves alpha as it was.
    return c ^ 0x00FFFFFFu;
}

} // namespace TextColourRemap
