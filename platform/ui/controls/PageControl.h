#pragma once
#include "platform/ui/Control.h"

namespace ui {

// A row of dots, one per page. A tap right of the current dot moves to the
// next page, left of it to the previous one, and sends value-changed.
class PageControl : public Control {
public:
    explicit PageControl(const Rect& frame = {});

    int numberOfPages() const { return m_pages; }
    void setNumberOfPages(int pages);
    int currentPage() const { return m_current; }
    // Clamped to the pages; in code: no value-changed event.
    void setCurrentPage(int page);
    bool hidesForSinglePage() const { return m_hidesForSinglePage; }
    void setHidesForSinglePage(bool on);

    void drawRect(GraphicsContext& context, const Rect& rect) override;

protected:
    void endTracking(Touch* touch, Event* event) override;

private:
    static constexpr double DotSpacing = 16;
    void updateHidden();

    int m_pages = 0;
    int m_current = 0;
    bool m_hidesForSinglePage = false;
};

} // namespace ui
