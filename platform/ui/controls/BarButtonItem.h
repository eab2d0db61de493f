#pragma once
#include <QString>
#include <functional>
#include <optional>

#include "platform/core/RefPtr.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace ui {

// The tablet's numbering.
enum class BarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };
enum class BarButtonSystemItem { Done = 0, Cancel = 1, Edit = 2, Save = 3, Add = 4, FlexibleSpace = 5, FixedSpace = 6 };

// A button of a navigation bar or toolbar: a title, an image or a custom
// view, or a space between the others.
class BarButtonItem : public platform::RefCounted {
public:
    using Action = std::function<void(BarButtonItem&)>;

    BarButtonItem(const QString& title, BarButtonItemStyle style, Action action = {});
    BarButtonItem(RefPtr<Image> image, BarButtonItemStyle style, Action action = {});
    BarButtonItem(BarButtonSystemItem item, Action action = {});
    explicit BarButtonItem(RefPtr<View> customView);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    RefPtr<Image> image() const { return m_image; }
    BarButtonItemStyle style() const { return m_style; }
    void setStyle(BarButtonItemStyle style);
    View* customView() const { return m_customView.get(); }
    bool isSpace() const { return m_system == BarButtonSystemItem::FlexibleSpace || m_system == BarButtonSystemItem::FixedSpace; }
    bool isFlexibleSpace() const { return m_system == BarButtonSystemItem::FlexibleSpace; }
    double width() const { return m_width; }
    void setWidth(double width) { m_width = width; changed(); }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    void setAction(Action action) { m_action = std::move(action); }
    // What a tap on the item does.
    void trigger();

    // The bar that shows the item rebuilds it on every change.
    void setChangeObserver(std::function<void()> observer) { m_observer = std::move(observer); }

private:
    void changed();

    QString m_title;
    RefPtr<Image> m_image;
    RefPtr<View> m_customView;
    BarButtonItemStyle m_style = BarButtonItemStyle::Plain;
    std::optional<BarButtonSystemItem> m_system;
    double m_width = 0;
    bool m_enabled = true;
    int m_tag = 0;
    Action m_action;
    std::function<void()> m_observer;
};

} // namespace ui

namespace ui {

// The view a bar shows for an item: its custom view, or a button that
// triggers it; spaces have none. Its width is the item's (or fits the title).
RefPtr<View> makeBarItemView(BarButtonItem& item);

} // namespace ui
