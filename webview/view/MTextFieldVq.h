/*
 * A ui::TextView that filters its edit actions and carries a link back to a content view.
 */
#pragma once
#include "platform/ui/controls/TextView.h"

class VqWebContentView;

// The multi-line field laid over a page's text area.
class MTextFieldVq : public ui::TextView {
public:
    explicit MTextFieldVq(const ui::Rect& frame = {});

    VqWebContentView* parentView() const { return m_parentView; }
    void setParentView(VqWebContentView* view) { m_parentView = view; }

    bool canPerformAction(const QString& action, ui::Responder* sender) const override;

private:
    // Not owned; null until setParentView is called.
    VqWebContentView* m_parentView = nullptr;
};
