#pragma once

class CWebView;

// The form auto-fill store the page features forward to: the user's answer to
// the save-password offer and the clearing of saved form data. The browser
// data side registers it; until then both are dropped.
class IFormAutoFillStore {
public:
    virtual ~IFormAutoFillStore() = default;
    // 0 "no", 1 "yes" for the form the window offered to save.
    virtual void setFormAutoFillOption(CWebView& window, int answer) = 0;
    virtual void clearAll(CWebView& window) = 0;
};

namespace FormAutoFillStore {
IFormAutoFillStore* get();
// Answers the previous store; null unregisters.
IFormAutoFillStore* set(IFormAutoFillStore* store);
}
