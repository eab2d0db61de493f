#pragma once
#include <QString>
#include <functional>

#include "platform/ui/Image.h"
#include "platform/ui/controls/TableViewCell.h"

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
    virtual platform::RefPtr<ui::Image> iconAtIndex(int) const { return nullptr; }

    static IAddressCompletion* standard();
    static void setStandard(IAddressCompletion* completion);

    // Makes the list's cell of one suggestion (the data panels give their
    // own); until then a subtitle cell: title, address below, icon left.
    using CellMaker = std::function<platform::RefPtr<ui::TableViewCell>(const QString& title, const QString& url, platform::RefPtr<ui::Image> icon)>;
    static CellMaker& cellMaker();
    static platform::RefPtr<ui::TableViewCell> makeCell(const QString& title, const QString& url, platform::RefPtr<ui::Image> icon);
};
