#pragma once
#include "platform/ui/View.h"
#include "platform/ui/controls/ScrollView.h"

#include <QBrush>
#include <optional>
#include <utility>

// The plain view behind a grid scroll view's content: a background colour,
// or a pattern brush when one is set.
class TileBackdropView : public ui::View {
public:
    using ui::View::View;
    void setPattern(std::optional<QBrush> pattern);
    bool hasPattern() const { return m_pattern.has_value(); }
    void drawRect(ui::GraphicsContext& context, const ui::Rect& rect) override;

private:
    std::optional<QBrush> m_pattern;
};

// A scroll view that shows a background view exactly under its zooming
// content, seen where the page's tiles are missing.
class TileBackdropScrollView : public ui::ScrollView {
public:
    explicit TileBackdropScrollView(const ui::Rect& frame = {});

    void setBackColor(const ui::Color& color);
    // A 16 × 16 checkerboard of the two colours (8 × 8 squares, the first at
    // the top left and bottom right).
    void setGridBackground(const ui::Color& first, const ui::Color& second);
    // Both invalid until a grid background was set.
    std::pair<ui::Color, ui::Color> getGridColor() const { return m_gridColor; }
    TileBackdropView* gridView() const { return m_gridView.get(); }

    // The checkerboard brush (a 16 × 16 texture).
    static QBrush checkerboard(const ui::Color& first, const ui::Color& second, double scale = 1.0);

    void layoutSubviews() override;

private:
    ui::RefPtr<TileBackdropView> m_gridView;
    std::pair<ui::Color, ui::Color> m_gridColor;
};

// The tab's scroll view: gray behind, white grid, zoom up to 6.
class VqWebScrollView : public TileBackdropScrollView {
public:
    explicit VqWebScrollView(const ui::Rect& frame);
};
