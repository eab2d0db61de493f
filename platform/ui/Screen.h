#pragma once
#include "platform/ui/Geometry.h"

namespace ui {

// The tablet's numbering.
enum class InterfaceOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeRight = 3, LandscapeLeft = 4 };

inline bool isPortrait(InterfaceOrientation o)
{
    return o == InterfaceOrientation::Portrait || o == InterfaceOrientation::PortraitUpsideDown;
}
inline bool isLandscape(InterfaceOrientation o) { return !isPortrait(o); }

// The device screen: 768×1024 points in portrait, at scale 1 or 2. Its bounds
// and application frame stay in portrait whatever the interface orientation;
// rotation turns the root view instead.
class Screen {
public:
    static Screen& mainScreen();

    Rect bounds() const { return Rect(0, 0, m_size.width(), m_size.height()); }
    double scale() const { return m_scale; }
    // The screen minus the status bar, in portrait.
    Rect applicationFrame() const;

    // Start-up options; the screen does not change while windows exist.
    void setScale(double scale);
    void setSize(Size size);
    double statusBarHeight() const { return m_statusBarHidden ? 0.0 : 20.0; }
    void setStatusBarHidden(bool hidden) { m_statusBarHidden = hidden; }
    bool isStatusBarHidden() const { return m_statusBarHidden; }

    // Back to 768×1024 at scale 1 with the status bar (tests).
    void reset();

private:
    Size m_size { 768, 1024 };
    double m_scale = 1.0;
    bool m_statusBarHidden = false;
};

} // namespace ui
