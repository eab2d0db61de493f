#pragma once
#include <QString>

class CWebView;
class WebPageVq;

// Engine commands 33 and 34: a text and an int (34: 10000 replaces the
// field's text, other values compose with that selection start).
struct FieldTextRequest {
    QString text;
    int value = 0;
};

// Registers engine commands 32-34 (called by registerPortEngineCommands).
void registerFieldInputCommands();
// The tab's page tells the window when a field gains or loses the focus.
void attachFieldInput(CWebView& window, WebPageVq& page);
