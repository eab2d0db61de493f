/*
 * Draws the two-line row shared by bookmarks, history and address suggestions: an icon, a title
 * with the address below it, and a short text at the right. The constructor creates the four views
 * once, callers fill them through the accessors, and layoutSubviews() places them by the cell's
 * width. Changes of highlight, selection and editing go to the base class first and then adjust
 * the labels.
 */
#include "browserdata/panels/RecipeTableViewCell.h"

RecipeTableViewCell::RecipeTableViewCell(const QString& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier)
    , m_iconView(platform::makeRef<ui::ImageView>(ui::Rect(9, 9, 20, 20)))
    , m_nameLabel(platform::makeRef<ui::Label>())
    , m_overviewLabel(platform::makeRef<ui::Label>())
    , m_prepTimeLabel(platform::makeRef<ui::Label>())
{
    m_iconView->setContentMode(ui::ContentMode::Center);
    m_nameLabel->setFont(ui::Font::boldSystemFontOfSize(14));
    m_nameLabel->setTextColor(ui::blackColor());
    m_nameLabel->setHighlightedTextColor(ui::whiteColor());
    m_overviewLabel->setFont(ui::Font::systemFontOfSize(12));
    m_overviewLabel->setTextColor(ui::rgba(85, 85, 85));
    m_overviewLabel->setHighlightedTextColor(ui::whiteColor());
    m_prepTimeLabel->setFont(ui::Font::systemFontOfSize(12));
    m_prepTimeLabel->setTextAlignment(ui::TextAlignment::Right);
    m_prepTimeLabel->setLineBreakMode(ui::LineBreakMode::TailTruncation);
    m_prepTimeLabel->setTextColor(ui::blackColor());
    m_prepTimeLabel->setHighlightedTextColor(ui::whiteColor());
    // The views have different classes, and a braced list needs one common type, hence the casts
    // to the base.
    for (ui::View* v : { static_cast<ui::View*>(m_iconView.get()), static_cast<ui::View*>(m_nameLabel.get()),
                         static_cast<ui::View*>(m_overviewLabel.get()), static_cast<ui::View*>(m_prepTimeLabel.get()) })
        contentView()->addSubview(platform::RefPtr<ui::View>(v));
}

platform::RefPtr<ui::Image> RecipeTableViewCell::image() const
{
    return m_iconView->image();
}

void RecipeTableViewCell::setImage(platform::RefPtr<ui::Image> image)
{
    const ui::Size box = m_iconView->bounds().size();
    // Only a picture smaller than the 20 by 20 box in both directions is centred at its own size.
    // One of 16 by 16 is centred, while 32 by 16 or exactly 20 by 20 is fitted with its
    // proportions kept. A null image takes the fitting branch and empties the view.
    const bool smaller = image && image->size().width() < box.width() && image->size().height() < box.height();
    m_iconView->setContentMode(smaller ? ui::ContentMode::Center : ui::ContentMode::ScaleAspectFit);
    m_iconView->setImage(std::move(image));
}

void RecipeTableViewCell::setEditing(bool editing, ui::Animated animated)
{
    ui::TableViewCell::setEditing(editing, animated);
    // The right-hand label is made transparent rather than removed, and the title's width depends
    // on the same state, so a new layout is requested.
    m_prepTimeLabel->setAlpha(editing ? 0.0 : 1.0);
    setNeedsLayout();
}

void RecipeTableViewCell::setHighlighted(bool highlighted, ui::Animated animated)
{
    ui::TableViewCell::setHighlighted(highlighted, animated);
    updateHighlight();
}

void RecipeTableViewCell::setSelected(bool selected, ui::Animated animated)
{
    ui::TableViewCell::setSelected(selected, animated);
    updateHighlight();
}

void RecipeTableViewCell::updateHighlight()
{
    // Either state is enough, so ending a highlight on a row that is still selected keeps the
    // light text.
    const bool on = isHighlighted() || isSelected();
    m_nameLabel->setHighlighted(on);
    m_overviewLabel->setHighlighted(on);
    m_prepTimeLabel->setHighlighted(on);
}

void RecipeTableViewCell::layoutSubviews()
{
    // The base class lays out first, so that the content view's width is current when it is read
    // below.
    ui::TableViewCell::layoutSubviews();
    const double w = contentView()->bounds().width();
    m_iconView->setFrame(ui::Rect(9, 9, 20, 20));
    // With a width of 320 the title gets 210 normally and 292 while editing, when the right-hand
    // label is invisible.
    m_nameLabel->setFrame(ui::Rect(37, 5, isEditing() ? w - 28 : w - 110, 16));
    m_overviewLabel->setFrame(ui::Rect(37, 22, w - 28, 16));
    // Fixed to the right edge: at a width of 320 it runs from 235 to 315.
    m_prepTimeLabel->setFrame(ui::Rect(w - 85, 4, 80, 16));
}
