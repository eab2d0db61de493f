#pragma once
#include "platform/ui/controls/TextField.h"

class VqWebContentView;

// The single-line field laid over a page's text input: its editing area is
// inset so the typed text lines up with the page's at the current zoom.
class TextFieldVq : public ui::TextField {
public:
    explicit TextFieldVq(const ui::Rect& frame = {});

    // A font size of 0 keeps the stored one; scale and padding are always stored.
    void setValue(float fontSize, float scale, int padding);
    float fontSize() const { return m_fontSize; }
    void setFontSize(float size) { m_fontSize = size; }
    float scale() const { return m_scale; }
    void setScale(float scale) { m_scale = scale; }
    // In page units: times the scale it gives points.
    int padding() const { return m_padding; }
    void setPadding(int padding) { m_padding = padding; }
    VqWebContentView* parentView() const { return m_parentView; }
    void setParentView(VqWebContentView* view) { m_parentView = view; }

    ui::Rect editingRectForBounds(const ui::Rect& bounds) const override;
    bool canPerformAction(const QString& action, ui::Responder* sender) const override;

private:
    float m_fontSize = 0;
    float m_scale = 1;
    int m_padding = 0;
    VqWebContentView* m_parentView = nullptr;
};
