#pragma once
#include "platform/ui/controls/TableViewCell.h"

// The list cell of the bookmark, history and address suggestion lists: a
// 20 x 20 picture, a bold name, the address below it and a time text on the
// right that fades out while editing.
class RecipeTableViewCell : public ui::TableViewCell {
public:
    explicit RecipeTableViewCell(const QString& reuseIdentifier = QStringLiteral("Recipe"));

    ui::ImageView* iconView() const { return m_iconView.get(); }
    ui::Label* nameLabel() const { return m_nameLabel.get(); }
    ui::Label* overviewLabel() const { return m_overviewLabel.get(); }
    ui::Label* prepTimeLabel() const { return m_prepTimeLabel.get(); }

    platform::RefPtr<ui::Image> image() const;
    // Centred when the view is larger in both dimensions, else fitted.
    void setImage(platform::RefPtr<ui::Image> image);

    void setEditing(bool editing, ui::Animated animated = ui::Animated::No) override;
    void setHighlighted(bool highlighted, ui::Animated animated = ui::Animated::No) override;
    void setSelected(bool selected, ui::Animated animated = ui::Animated::No) override;
    void layoutSubviews() override;

private:
    void updateHighlight();

    platform::RefPtr<ui::ImageView> m_iconView;
    platform::RefPtr<ui::Label> m_nameLabel;
    platform::RefPtr<ui::Label> m_overviewLabel;
    platform::RefPtr<ui::Label> m_prepTimeLabel;
};
