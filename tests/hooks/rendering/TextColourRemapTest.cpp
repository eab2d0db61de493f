/*
 * Checks the colour rules by themselves, on plain QRgb values and addresses, with no page loaded.
 * nightColour is given the document's link and visited colours beside the text colour,
 * imagesOffColour the background, while own pages go through localPageOf and localPageColour.
 * StyleRulesTest.cpp expects many of the same values on loaded pages, so a changed colour has to
 * be changed in both.
 */
#include "hooks/rendering/TextColourRemap.h"

#include <gtest/gtest.h>

namespace {

using namespace TextColourRemap;

// Stand for the document's own link colours; the night table compares the text with them.
constexpr QRgb kLink = 0xFF0050B4u;
constexpr QRgb kVisited = 0xFF800080u;

TEST(TextColourRemap, NightTableTakesTheFirstMatchingRule)
{
    struct Case {
        QRgb in;
        QRgb out;
    };
    const Case cases[] = {
        { 0xFF000000u, 0xFF39414Bu },
        { 0x00000000u, 0xFF39414Bu },  // black whatever its alpha
        { 0xFFFFFFFFu, 0xFF1A375Fu },
        { 0xFF999999u, 0xFF384049u },  // 153 per channel
        { 0xFF808080u, 0xFF384049u },  // 128: lower bound of the grey band
        { 0xFFA0A0A0u, 0xFF384049u },  // 160: upper bound
        { 0xFFA1A1A1u, 0xFF1A375Fu },  // 161 is outside
        { 0xFF7F7F7Fu, 0xFF1A375Fu },  // 127 is outside
        { 0xFF000040u, 0xFF39414Bu },
        { 0xFF404040u, 0xFF39414Bu },  // 64: still dark
        { 0xFF410000u, 0xFF1A375Fu },  // 65 red is not
        { kLink, 0xFF284466u },
        { kVisited, 0xFF500050u },
        { 0xFFFF7B00u, 0xFF6F3F10u },
        { 0xFF00B704u, 0xFF155F17u },
        { 0x80FF7B00u, 0xFF1A375Fu },  // same orange, other alpha: rule 8
        { 0x8000B704u, 0xFF1A375Fu },
    };
    for (const Case& c : cases)
        EXPECT_EQ(nightColour(c.in, kLink, kVisited), c.out) << std::hex << c.in;
}

TEST(TextColourRemap, DocumentLinkColoursComeBeforeTheFixedColours)
{
    // A page whose link colour is the orange gets the link colour's mapping.
    EXPECT_EQ(nightColour(0xFFFF7B00u, 0xFFFF7B00u, kVisited), 0xFF284466u);
    // Black would otherwise fall in the dark band and give 39414B, so the visited colour has to be
    // compared before that band.
    EXPECT_EQ(nightColour(0xFF000000u, kLink, 0xFF000000u), 0xFF500050u);
}

TEST(TextColourRemap, OwnPagesAreToldByAddressInAnyCase)
{
    struct Case {
        const char* address;
        LocalPage page;
    };
    // A query after the name is accepted, but the name has to start the address: inside an http
    // address it does not count.
    const Case cases[] = {
        { "ext:lp:lp_navi", LocalPage::Navigation },
        { "EXT:LP:LP_NAVI?x=1", LocalPage::Navigation },
        { "ext:lp:sl_sidebar_android", LocalPage::Sidebar },
        { "EXT:LP:SL_SIDEBAR_ANDROID", LocalPage::Sidebar },
        { "ext:lp:lp_error", LocalPage::None },
        { "http://ext:lp:lp_navi/", LocalPage::None },
    };
    for (const Case& c : cases)
        EXPECT_EQ(localPageOf(QString::fromLatin1(c.address)), c.page) << c.address;
    EXPECT_EQ(localPageColour(LocalPage::Navigation, true), 0xFF6C7A8Au);
    EXPECT_EQ(localPageColour(LocalPage::Navigation, false), 0xFF424A52u);
    EXPECT_EQ(localPageColour(LocalPage::Sidebar, false), 0xFF6C7A8Au);
}

TEST(TextColourRemap, ImagesOffInvertsOnlyTextCloseToItsBackground)
{
    struct Case {
        QRgb text;
        QRgb background;
        std::optional<QRgb> out;
    };
    // The distance is the sum of the three channel differences: 424242 is 3 times 66, or 198, from
    // black, and 444242 is 200, no longer close. The result is the text's own colour inverted, so
    // 102030 gives EFDFCF; nullopt means the text keeps its colour.
    const Case cases[] = {
        { 0xFF000000u, 0xFF101010u, 0xFFFFFFFFu },
        { 0xFF000000u, 0xFFFFFFFFu, std::nullopt },
        { 0xFF102030u, 0xFF102030u, 0xFFEFDFCFu },
        { 0x80102030u, 0xFF102030u, 0x80EFDFCFu },  // alpha kept
        { 0xFF000000u, 0xFF424242u, 0xFFFFFFFFu },  // 198 < 200
        { 0xFF000000u, 0xFF444242u, std::nullopt }, // 200 is far enough
    };
    for (const Case& c : cases)
        EXPECT_EQ(imagesOffColour(c.text, c.background), c.out) << std::hex << c.text << " on " << c.background;
}

} // namespace
