#pragma once
#include <QString>

#include "platform/ui/Animated.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ui {

// The tablet's numbering.
enum class TableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class TableViewCellAccessoryType { None = 0, DisclosureIndicator = 1, DetailDisclosureButton = 2, Checkmark = 3 };
enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2 };
enum class TableViewCellEditingStyle { None = 0, Delete = 1, Insert = 2 };
// The cell state mask of willTransitionToState / didTransitionToState.
enum TableViewCellStateMask : unsigned {
    TableViewCellStateDefaultMask = 0,
    TableViewCellStateShowingEditControlMask = 1 << 0,
    TableViewCellStateShowingDeleteConfirmationMask = 1 << 1,
};

// One row of a table: a content view with a text label, a detail label (all
// styles but the default one) and an image view, an accessory on the right,
// and in editing the edit control on the left, the reorder control on the
// right and the delete-confirmation button.
class TableViewCell : public View {
public:
    static constexpr double EditControlWidth = 32;
    static constexpr double DeleteButtonWidth = 64;
    static constexpr double AccessoryWidth = 30;
    static constexpr double ReorderControlWidth = 32;

    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, const QString& reuseIdentifier = {});
    ~TableViewCell() override;

    TableViewCellStyle style() const { return m_style; }
    QString reuseIdentifier() const { return m_reuseIdentifier; }

    View* contentView() const { return m_contentView.get(); }
    Label* textLabel() const { return m_textLabel.get(); }
    // Null for the default style.
    Label* detailTextLabel() const { return m_detailTextLabel.get(); }
    ImageView* imageView() const { return m_imageView.get(); }

    TableViewCellAccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(TableViewCellAccessoryType type);
    // A view in place of the accessory type.
    View* accessoryView() const { return m_accessoryView.get(); }
    void setAccessoryView(RefPtr<View> view);
    TableViewCellAccessoryType editingAccessoryType() const { return m_editingAccessoryType; }
    void setEditingAccessoryType(TableViewCellAccessoryType type);

    TableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(TableViewCellSelectionStyle style) { m_selectionStyle = style; }
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, Animated animated = Animated::No);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted, Animated animated = Animated::No);

    bool isEditing() const { return m_editing; }
    virtual void setEditing(bool editing, Animated animated = Animated::No);
    // Set by the table from its delegate.
    TableViewCellEditingStyle editingStyle() const { return m_editingStyle; }
    void setEditingStyle(TableViewCellEditingStyle style) { m_editingStyle = style; setNeedsLayout(); }
    bool showsReorderControl() const { return m_showsReorderControl; }
    void setShowsReorderControl(bool on) { m_showsReorderControl = on; setNeedsLayout(); }
    bool shouldIndentWhileEditing() const { return m_indentWhileEditing; }
    void setShouldIndentWhileEditing(bool on) { m_indentWhileEditing = on; setNeedsLayout(); }
    int indentationLevel() const { return m_indentationLevel; }
    void setIndentationLevel(int level) { m_indentationLevel = level; setNeedsLayout(); }
    double indentationWidth() const { return m_indentationWidth; }
    void setIndentationWidth(double width) { m_indentationWidth = width; setNeedsLayout(); }

    unsigned stateMask() const { return m_stateMask; }
    bool showingDeleteConfirmation() const { return m_stateMask & TableViewCellStateShowingDeleteConfirmationMask; }
    // Subclasses move their views here; the base lays the cell out again.
    virtual void willTransitionToState(unsigned mask) { }
    virtual void didTransitionToState(unsigned mask) { }
    // Called by the table: will-transition, the change, did-transition.
    void transitionToState(unsigned mask);

    // Called when the table hands the cell out again for another row.
    virtual void prepareForReuse();

    // Where the controls are, in the cell's coordinates (empty when not shown).
    Rect editControlRect() const;
    Rect deleteButtonRect() const;
    Rect accessoryRect() const;
    Rect reorderControlRect() const;
    QString deleteConfirmationTitle() const { return m_deleteTitle; }
    void setDeleteConfirmationTitle(const QString& title) { m_deleteTitle = title; }

    void layoutSubviews() override;
    void drawRect(GraphicsContext& context, const Rect& rect) override;

private:
    TableViewCellAccessoryType shownAccessoryType() const;
    void layoutLabels();
    void updateLabelHighlight();

    TableViewCellStyle m_style;
    QString m_reuseIdentifier;
    RefPtr<View> m_contentView;
    RefPtr<Label> m_textLabel;
    RefPtr<Label> m_detailTextLabel;
    RefPtr<ImageView> m_imageView;
    RefPtr<View> m_accessoryView;
    TableViewCellAccessoryType m_accessoryType = TableViewCellAccessoryType::None;
    TableViewCellAccessoryType m_editingAccessoryType = TableViewCellAccessoryType::None;
    TableViewCellSelectionStyle m_selectionStyle = TableViewCellSelectionStyle::Blue;
    TableViewCellEditingStyle m_editingStyle = TableViewCellEditingStyle::Delete;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_editing = false;
    bool m_showsReorderControl = false;
    bool m_indentWhileEditing = true;
    int m_indentationLevel = 0;
    double m_indentationWidth = 10;
    unsigned m_stateMask = TableViewCellStateDefaultMask;
    QString m_deleteTitle = QStringLiteral("Delete");
};

} // namespace ui
