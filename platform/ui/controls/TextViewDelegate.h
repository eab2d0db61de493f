/*
 * Lets an owner follow and veto editing; questions default to yes and notices do nothing.
 */
#pragma once
#include <QString>

#include "platform/ui/controls/ScrollViewDelegate.h"
#include "platform/ui/controls/TextRange.h"

namespace ui {

// Declared only, because TextView.h includes this header.
class TextView;

// A text view's delegate also hears its scrolling.
class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) { }
    // A no is overruled when the view leaves its window.
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) { }
    virtual bool textViewShouldChangeTextInRange(TextView&, TextRange, const QString&) { return true; }
    virtual void textViewDidChange(TextView&) { }
    virtual void textViewDidChangeSelection(TextView&) { }
};

} // namespace ui
