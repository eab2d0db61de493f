#pragma once
#include <QString>

#include "platform/ui/controls/TextRange.h"

namespace ui {

class TextField;

// What a text field asks and tells, in the tablet's order: should-begin,
// did-begin, should-change… (before every edit), should-return, should-clear,
// should-end, did-end.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) { }
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) { }
    virtual bool textFieldShouldChangeCharactersInRange(TextField&, TextRange, const QString&) { return true; }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

} // namespace ui
