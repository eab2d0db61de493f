/*
 * A text view that refuses the promptForReplace: action and leaves all others to ui::TextView.
 */
#include "webview/view/MTextFieldVq.h"

MTextFieldVq::MTextFieldVq(const ui::Rect& frame)
    : ui::TextView(frame)
{
}

bool MTextFieldVq::canPerformAction(const QString& action, ui::Responder* sender) const
{
    if (action == QLatin1String("promptForReplace:"))
        return false;
    return ui::TextView::canPerformAction(action, sender);
}
