/*
 * Builds, lays out and paints one table row. The four rect functions work out from the current
 * state where the edit control, delete button, accessory and reorder control sit, and an empty
 * rect means not shown. Layout uses them to narrow the content view, and painting asks them again,
 * so both follow the same geometry. State therefore has to be updated before layout runs, which is
 * the order the setters and the state transition keep.
 */
#include "platform/ui/controls/TableViewCell.h"

#include "platform/ui/GraphicsContext.h"

#include <algorithm>

namespace ui {

namespace {
// Spaces the labels and image from the content view's edges and from each other, and an accessory
// view from whatever is on its right.
constexpr double LabelMargin = 10;
const Color DetailBlue = rgba(56, 84, 135);
const Color SelectionBlue = rgba(4, 120, 236);
} // namespace

// The detail label is created only for styles other than the default, so code that handles every
// style must check it for null.
TableViewCell::TableViewCell(TableViewCellStyle style, const QString& reuseIdentifier)
    : View(Rect(0, 0, 320, 44))
    , m_style(style)
    , m_reuseIdentifier(reuseIdentifier)
    , m_contentView(makeRef<View>(Rect(0, 0, 320, 44)))
    , m_textLabel(makeRef<Label>())
    , m_imageView(makeRef<ImageView>())
{
    setBackgroundColor(whiteColor());
    // The selection colour is painted on the cell itself, beneath its subviews. The content view
    // and labels need clear backgrounds or they would cover it.
    m_contentView->setBackgroundColor(clearColor());
    m_contentView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    addSubview(m_contentView);
    m_textLabel->setBackgroundColor(clearColor());
    m_textLabel->setHighlightedTextColor(whiteColor());
    m_textLabel->setFont(style == TableViewCellStyle::Default ? Font::boldSystemFontOfSize(20) : Font::boldSystemFontOfSize(17));
    m_contentView->addSubview(m_imageView);
    m_contentView->addSubview(m_textLabel);
    if (style != TableViewCellStyle::Default) {
        m_detailTextLabel = makeRef<Label>();
        m_detailTextLabel->setBackgroundColor(clearColor());
        m_detailTextLabel->setHighlightedTextColor(whiteColor());
        if (style == TableViewCellStyle::Subtitle) {
            m_detailTextLabel->setFont(Font::systemFontOfSize(14));
            m_detailTextLabel->setTextColor(rgba(128, 128, 128));
        } else {
            m_detailTextLabel->setFont(Font::systemFontOfSize(17));
            m_detailTextLabel->setTextColor(DetailBlue);
        }
        if (style == TableViewCellStyle::Value1)
            m_detailTextLabel->setTextAlignment(TextAlignment::Right);
        // Has to come after the general setup above, because it replaces the detail colour chosen
        // there as well as the title's font.
        if (style == TableViewCellStyle::Value2) {
            m_textLabel->setTextColor(DetailBlue);
            m_textLabel->setTextAlignment(TextAlignment::Right);
            m_textLabel->setFont(Font::boldSystemFontOfSize(12));
            m_detailTextLabel->setTextColor(blackColor());
        }
        m_contentView->addSubview(m_detailTextLabel);
    }
}

TableViewCell::~TableViewCell() = default;

// Needs both a layout and a repaint: the accessory takes width from the content view, and its
// symbol is drawn by the cell rather than by a subview.
void TableViewCell::setAccessoryType(TableViewCellAccessoryType type)
{
    m_accessoryType = type;
    setNeedsLayout();
    setNeedsDisplay();
}

void TableViewCell::setEditingAccessoryType(TableViewCellAccessoryType type)
{
    m_editingAccessoryType = type;
    setNeedsLayout();
}

// Detaches the old view before its reference is replaced. Null just removes the accessory view,
// and the accessory type then shows again.
void TableViewCell::setAccessoryView(RefPtr<View> view)
{
    if (m_accessoryView)
        m_accessoryView->removeFromSuperview();
    m_accessoryView = std::move(view);
    if (m_accessoryView)
        addSubview(m_accessoryView);
    layoutSubviews();
}

// Editing has its own type, None by default, so a normal accessory disappears in editing unless an
// editing type was set.
TableViewCellAccessoryType TableViewCell::shownAccessoryType() const
{
    return m_editing ? m_editingAccessoryType : m_accessoryType;
}

void TableViewCell::setSelected(bool selected, Animated)
{
    m_selected = selected;
    updateLabelHighlight();
}

void TableViewCell::setHighlighted(bool highlighted, Animated)
{
    m_highlighted = highlighted;
    updateLabelHighlight();
}

// With selection style None the flags are still recorded, but the labels and image keep their
// normal look.
void TableViewCell::updateLabelHighlight()
{
    const bool on = (m_selected || m_highlighted) && m_selectionStyle != TableViewCellSelectionStyle::None;
    m_textLabel->setHighlighted(on);
    if (m_detailTextLabel)
        m_detailTextLabel->setHighlighted(on);
    m_imageView->setHighlighted(on);
    setNeedsDisplay();
}

void TableViewCell::setEditing(bool editing, Animated)
{
    if (m_editing == editing)
        return;
    m_editing = editing;
    layoutSubviews();
}

void TableViewCell::transitionToState(unsigned mask)
{
    // The hooks are virtual and may release other references to this cell. This one keeps it alive
    // until the last hook has returned.
    RefPtr<TableViewCell> keep(this);
    willTransitionToState(mask);
    // The will hook still sees the old mask. The new one must be stored before layout, since the
    // delete button, reorder control and accessory rects depend on it.
    m_stateMask = mask;
    layoutSubviews();
    setNeedsDisplay();
    didTransitionToState(mask);
}

// Goes through the virtual setters, so subclass overrides run too, but resets the mask without the
// transition hooks. Text, image and accessories stay as they were, so the data source must set
// them again for the new row.
void TableViewCell::prepareForReuse()
{
    setSelected(false);
    setHighlighted(false);
    m_stateMask = TableViewCellStateDefaultMask;
    setAlpha(1.0);
}

Rect TableViewCell::editControlRect() const
{
    if (!m_editing || m_editingStyle == TableViewCellEditingStyle::None)
        return {};
    return Rect(0, 0, EditControlWidth, bounds().height());
}

Rect TableViewCell::deleteButtonRect() const
{
    if (!showingDeleteConfirmation())
        return {};
    // At most 30 high and centred: a 320 by 44 cell puts the button at x 248, y 7.
    const double h = std::min(30.0, bounds().height());
    return Rect(bounds().width() - DeleteButtonWidth - 8, (bounds().height() - h) / 2, DeleteButtonWidth, h);
}

Rect TableViewCell::reorderControlRect() const
{
    // The reorder control gives way to the delete button, which uses the same right edge.
    if (!m_editing || !m_showsReorderControl || showingDeleteConfirmation())
        return {};
    return Rect(bounds().width() - ReorderControlWidth, 0, ReorderControlWidth, bounds().height());
}

Rect TableViewCell::accessoryRect() const
{
    if (showingDeleteConfirmation())
        return {};
    // The accessory sits left of the reorder control when that is shown. In a 320 wide cell a
    // standard accessory starts at 290, or at 258 beside the reorder control.
    double right = bounds().width();
    if (!reorderControlRect().isEmpty())
        right -= ReorderControlWidth;
    if (m_accessoryView && !m_editing) {
        const Size s = m_accessoryView->frame().size();
        return Rect(right - s.width() - LabelMargin, (bounds().height() - s.height()) / 2, s.width(), s.height());
    }
    if (shownAccessoryType() == TableViewCellAccessoryType::None)
        return {};
    return Rect(right - AccessoryWidth, 0, AccessoryWidth, bounds().height());
}

void TableViewCell::layoutSubviews()
{
    const Rect b = bounds();
    // One indentation level of 10 plus the edit control's 32 starts the content at 42.
    double left = m_indentationLevel * m_indentationWidth;
    if (m_editing && m_indentWhileEditing && m_editingStyle != TableViewCellEditingStyle::None)
        left += EditControlWidth;
    double right = b.width();
    if (showingDeleteConfirmation())
        right = deleteButtonRect().left();
    else if (!reorderControlRect().isEmpty())
        right = reorderControlRect().left();
    const Rect accessory = accessoryRect();
    if (!accessory.isEmpty())
        right = std::min(right, accessory.left());
    // The view is hidden rather than removed in editing, so it returns afterwards. With an empty
    // rect it keeps its last frame.
    if (m_accessoryView) {
        m_accessoryView->setHidden(m_editing || showingDeleteConfirmation());
        if (!accessory.isEmpty())
            m_accessoryView->setFrame(accessory);
    }
    // The width is clamped at zero for deep indentation or narrow cells. The labels are laid out
    // afterwards because they read the content view's new bounds.
    m_contentView->setFrame(Rect(left, 0, std::max(0.0, right - left), b.height()));
    layoutLabels();
}

void TableViewCell::layoutLabels()
{
    const Rect c = m_contentView->bounds();
    double x = LabelMargin;
    if (RefPtr<Image> image = m_imageView->image()) {
        const Size s = image->size();
        m_imageView->setFrame(Rect(x, (c.height() - s.height()) / 2, s.width(), s.height()));
        // A 40 wide image moves the labels from 10 to 60.
        x += s.width() + LabelMargin;
    } else {
        m_imageView->setFrame(Rect(x, 0, 0, 0));
    }
    const double width = std::max(0.0, c.width() - x - LabelMargin);
    switch (m_style) {
    case TableViewCellStyle::Default:
        m_textLabel->setFrame(Rect(x, 0, width, c.height()));
        break;
    case TableViewCellStyle::Value1: {
        // The title takes the width it needs and the detail gets the rest. With 300 available and
        // an 80 wide title, the detail starts at 100 and is 210 wide.
        const double textWidth = std::min(width, m_textLabel->sizeThatFits(Size(width, c.height())).width());
        m_textLabel->setFrame(Rect(x, 0, textWidth, c.height()));
        const double detailLeft = x + textWidth + LabelMargin;
        m_detailTextLabel->setFrame(Rect(detailLeft, 0, std::max(0.0, x + width - detailLeft), c.height()));
        break;
    }
    // A fixed title column of 67 and a gap of 6 make up the 73 taken off the detail's width.
    case TableViewCellStyle::Value2:
        m_textLabel->setFrame(Rect(x, 0, 67, c.height()));
        m_detailTextLabel->setFrame(Rect(x + 67 + 6, 0, std::max(0.0, width - 73), c.height()));
        break;
    case TableViewCellStyle::Subtitle:
        m_textLabel->setFrame(Rect(x, 2, width, c.height() * 0.55));
        m_detailTextLabel->setFrame(Rect(x, c.height() * 0.55, width, c.height() * 0.4));
        break;
    }
}

void TableViewCell::drawRect(GraphicsContext& context, const Rect&)
{
    const Rect b = bounds();
    // Painted first so that the separator and controls land on top of it.
    if ((m_selected || m_highlighted) && m_selectionStyle != TableViewCellSelectionStyle::None) {
        context.setFillColor(m_selectionStyle == TableViewCellSelectionStyle::Gray ? rgba(140, 140, 140) : SelectionBlue);
        context.fillRect(b);
    }
    context.setStrokeColor(rgba(224, 224, 224));
    context.setLineWidth(1);
    context.beginPath();
    // The half-unit offset keeps the whole line inside the cell: at height 44 it covers 43 to 44.
    context.moveToPoint(0, b.height() - 0.5);
    context.addLineToPoint(b.width(), b.height() - 0.5);
    context.strokePath();

    const Rect edit = editControlRect();
    if (!edit.isEmpty()) {
        const Rect dot(edit.center().x() - 10, edit.center().y() - 10, 20, 20);
        context.setFillColor(m_editingStyle == TableViewCellEditingStyle::Insert ? rgba(40, 170, 40) : rgba(220, 30, 30));
        context.fillEllipseInRect(dot);
    }
    const Rect del = deleteButtonRect();
    if (!del.isEmpty()) {
        context.setFillColor(rgba(220, 30, 30));
        context.fillRect(del);
        context.drawText(m_deleteTitle, del, Font::boldSystemFontOfSize(14).qfont(), whiteColor(), Qt::AlignCenter);
    }
    const Rect accessory = accessoryRect();
    // An accessory view outside editing draws itself, so no symbol is painted under it.
    if (!accessory.isEmpty() && !(m_accessoryView && !m_editing)) {
        const Color ink = m_selected || m_highlighted ? whiteColor() : rgba(128, 128, 128);
        const Point c = accessory.center();
        context.setStrokeColor(shownAccessoryType() == TableViewCellAccessoryType::Checkmark ? DetailBlue : ink);
        context.setLineWidth(3);
        context.beginPath();
        switch (shownAccessoryType()) {
        case TableViewCellAccessoryType::Checkmark:
            context.moveToPoint(c.x() - 7, c.y());
            context.addLineToPoint(c.x() - 2, c.y() + 6);
            context.addLineToPoint(c.x() + 7, c.y() - 7);
            break;
        case TableViewCellAccessoryType::DisclosureIndicator:
            context.moveToPoint(c.x() - 3, c.y() - 6);
            context.addLineToPoint(c.x() + 3, c.y());
            context.addLineToPoint(c.x() - 3, c.y() + 6);
            break;
        case TableViewCellAccessoryType::DetailDisclosureButton:
            context.addEllipseInRect(Rect(c.x() - 10, c.y() - 10, 20, 20));
            break;
        // Not reached, as the accessory rect is empty for this type; it completes the switch.
        case TableViewCellAccessoryType::None:
            break;
        }
        context.strokePath();
    }
}

} // namespace ui
