#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/ui/Control.h"

namespace ui {

// Side-by-side segments of which one is selected; a tap on another segment
// selects it and sends value-changed.
class SegmentedControl : public Control {
public:
    static constexpr int NoSegment = -1;

    explicit SegmentedControl(const QStringList& items = {});

    int numberOfSegments() const { return int(m_titles.size()); }
    QString titleForSegmentAtIndex(int index) const;
    void setTitle(const QString& title, int index);
    void insertSegmentWithTitle(const QString& title, int index, bool animated = false);
    void removeSegmentAtIndex(int index, bool animated = false);
    void removeAllSegments();
    bool isEnabledForSegmentAtIndex(int index) const;
    void setEnabled(bool enabled, int index);
    using Control::setEnabled;

    int selectedSegmentIndex() const { return m_selected; }
    // In code: value-changed is sent too, as the tablet's control did.
    void setSelectedSegmentIndex(int index);
    bool isMomentary() const { return m_momentary; }
    void setMomentary(bool on) { m_momentary = on; }

    Rect rectForSegment(int index) const;
    void drawRect(GraphicsContext& context, const Rect& rect) override;

protected:
    void endTracking(Touch* touch, Event* event) override;

private:
    int segmentAt(Point point) const;

    QStringList m_titles;
    std::vector<bool> m_enabled;
    int m_selected = NoSegment;
    bool m_momentary = false;
};

} // namespace ui
