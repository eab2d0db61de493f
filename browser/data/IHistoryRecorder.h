#pragma once
#include <QString>
#include <cstdint>

#include "platform/ui/Image.h"

// One visited page as the page agents hand it to the history.
struct HistoryVisit {
    QString url;
    QString title;
    platform::RefPtr<ui::Image> icon;
    int32_t tag = 0;
    QString oldUrl;     // the address before a smart-reader switch
    int classType = 0;  // 1: a smart-reader item
};

// Where the page agents record visits: the history agent of the browser
// data registers itself; until then visits are dropped.
class IHistoryRecorder {
public:
    virtual ~IHistoryRecorder() = default;
    virtual void addHistory(const HistoryVisit& visit) = 0;

    // Null when none is registered.
    static IHistoryRecorder* standard();
    static void setStandard(IHistoryRecorder* recorder);
};
