#pragma once
#include <QString>

// Address suggestions for typed text (the address-bar agent of the browser
// data); until one registers there are none.
class IAddressCompletion {
public:
    virtual ~IAddressCompletion() = default;
    // Computes the completions of the text, replacing the previous result.
    virtual void inputURL(const QString& text) = 0;
    virtual int resultCount() const = 0;
    virtual QString urlAtIndex(int index) const = 0;
    virtual QString titleAtIndex(int index) const = 0;

    static IAddressCompletion* standard();
    static void setStandard(IAddressCompletion* completion);
};
