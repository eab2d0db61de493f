#pragma once
#include <functional>

// The screen's application frame in points and its scale.
struct ScreenFrame {
    double width = 768;
    double height = 1024;
    double scale = 1.0;
};

// The process-wide record of the screen size (in pixels when the scale is
// above 1) and orientation, taken once from the screen at first use.
class ScreenMetrics {
public:
    struct Size { int width; int height; };

    // Created on first use from the main screen's application frame.
    static ScreenMetrics& instance();
    // Replaces the main screen as the source of instance(); before its first use.
    static void setFrameSource(std::function<ScreenFrame()> source);
    static ScreenFrame mainScreenFrame();

    explicit ScreenMetrics(const ScreenFrame& frame);

    Size size() const { return { m_width, m_height }; }
    float scale() const { return m_scale; }
    bool isLandscape() const { return m_landscape; }
    void setLandscape(bool landscape) { m_landscape = landscape; }

private:
    int m_width = 0;
    int m_height = 0;
    float m_scale = 1.0f;
    bool m_landscape = false;
};
