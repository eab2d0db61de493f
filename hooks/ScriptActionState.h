#pragma once
#include "engine/page/FrameRecord.h"

#include <QString>
#include <QWebElement>
#include <memory>

class QWebFrame;

// What the last script handler of a document in the proxy's data mode "0"
// acted on, kept in the document's frame record: the proxy's next request
// of the page then says which element and event led to it. Engine thread.
struct ScriptActionState {
    bool flag = false;
    QWebElement element;
    QString eventType;

    // The frame's current document's state; null without a record (or,
    // unless create, without a state).
    static ScriptActionState* of(QWebFrame* frame, bool create = false)
    {
        FrameRecord* record = FrameRecords::instance().current(frame);
        if (!record)
            return nullptr;
        auto& slot = record->extras[int(FrameRecord::Slot::FormState)];
        if (!slot && create)
            slot = std::make_shared<ScriptActionState>();
        return static_cast<ScriptActionState*>(slot.get());
    }
};
