#pragma once
#include <QColor>

// The colours the pages of tests/fixtures/journeys/ paint with, and the one of
// the tab's field overlay.
namespace journey::colours {

constexpr QRgb kBlue = qRgb(0, 0, 0xff);         // links, buttons, words, the second file field
constexpr QRgb kOrange = qRgb(0xff, 0x80, 0);    // text and file fields
constexpr QRgb kGreen = qRgb(0, 0xc0, 0);        // a marker: the field or button has the focus
constexpr QRgb kPurple = qRgb(0xa0, 0, 0xa0);    // target.html; a marker: the button lost the focus
constexpr QRgb kGrey = qRgb(0xc8, 0xc8, 0xc8);   // underline1.html's band
constexpr QRgb kTeal = qRgb(0, 0xa0, 0xa0);      // underline2.html's band
constexpr QRgb kYellow = qRgb(0xff, 0xff, 0);    // the underlined link's box
constexpr QRgb kSlowGreen = qRgb(0, 0xa0, 0x50); // slow-colour.html
constexpr QRgb kOverlay = qRgb(0xff, 0xff, 0xa2); // the tab's field overlay

} // namespace journey::colours
