#pragma once
#include "browserdata/agents/SharedHistoryModel.h"
#include "platform/core/RefPtr.h"
#include "platform/ui/Image.h"

#include <QString>
#include <memory>
#include <vector>

class SmartUriDataProvider;
class SmartUriModel;

// The address bar's suggestions: the last inputURL() result as two lists of
// equal length, addresses and titles ("" for none). Draws on the shared
// history model, so new visits and a cleared history show at once.
class AddressbarAgent : public platform::RefCounted {
public:
    static platform::RefPtr<AddressbarAgent> standardAddressbarAgent();
    ~AddressbarAgent() override;

    void inputURL(const QString& text);
    int resultCount() const { return int(m_urlArray.size()); }
    // Null outside the list.
    QString urlAtIndex(int index) const;
    QString titleAtIndex(int index) const;
    platform::RefPtr<ui::Image> iconAtIndex(int index) const;

private:
    AddressbarAgent();
    platform::RefPtr<SharedHistoryModel> m_history;
    std::unique_ptr<SmartUriDataProvider> m_dataProvider;
    std::unique_ptr<SmartUriModel> m_addressModel;
    std::vector<QString> m_urlArray;
    std::vector<QString> m_titleArray;
};
