/*
 * Expands the one event list twice, so that lookup and delivery cover the same ids. The first
 * expansion is a constant table, scanned from the top for a name or the synchronous flag. The
 * second is a switch on the record's type that unpacks the payload or value and calls the
 * receiver's method.
 */
#include "port/window/WindowCommandTable.h"

#include "foundation/thread/Payload.h"
#include "foundation/thread/ShellCommand.h"
#include "port/window/WindowEvents.h"

namespace {

// Every id of the list, in the list's order.
const WindowCommandInfo kTable[] = {
#define BRISENDA_ROW_RECORD(id, method, Record) { wcmd::id, #method, false },
#define BRISENDA_ROW_VALUE(id, method) { wcmd::id, #method, false },
#define BRISENDA_ROW_ROUND_TRIP(id, method, Record) { wcmd::id, #method, true },
    BRISENDA_WINDOW_EVENTS(BRISENDA_ROW_RECORD, BRISENDA_ROW_RECORD, BRISENDA_ROW_VALUE, BRISENDA_ROW_VALUE,
        BRISENDA_ROW_ROUND_TRIP)
#undef BRISENDA_ROW_RECORD
#undef BRISENDA_ROW_VALUE
#undef BRISENDA_ROW_ROUND_TRIP
};

} // namespace

const WindowCommandInfo* windowCommandInfo(int32_t id)
{
    for (const WindowCommandInfo& row : kTable) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

// An id outside the list counts as not synchronous.
bool isSynchronousWindowCommand(int32_t id)
{
    const WindowCommandInfo* row = windowCommandInfo(id);
    return row && row->synchronous;
}

bool deliverWindowEvent(IWindowEvents& receiver, ShellCommand& record)
{
    switch (record.type) {
// A null payload skips the call but still answers true, so the bridge can delete the record.
#define BRISENDA_DELIVER_RECORD(id, method, Record) \
    case wcmd::id: \
        if (const Record* payload = payloadAs<Record>(record.payload)) \
            receiver.method(*payload); \
        return true;
#define BRISENDA_DELIVER_OPTIONAL(id, method, Record) \
    case wcmd::id: \
        receiver.method(payloadAs<Record>(record.payload)); \
        return true;
// The sender's value methods take an int, so narrowing the stored value loses nothing.
#define BRISENDA_DELIVER_VALUE(id, method) \
    case wcmd::id: \
        receiver.method(int(record.value)); \
        return true;
#define BRISENDA_DELIVER_NONE(id, method) \
    case wcmd::id: \
        receiver.method(); \
        return true;
// The receiver gets the record itself, not a const view, so its answer lands where the sender
// reads it.
#define BRISENDA_DELIVER_ROUND_TRIP(id, method, Record) \
    case wcmd::id: \
        if (Record* payload = payloadAs<Record>(record.payload)) \
            return receiver.method(*payload, record.wrapper); \
        return false;
        BRISENDA_WINDOW_EVENTS(BRISENDA_DELIVER_RECORD, BRISENDA_DELIVER_OPTIONAL, BRISENDA_DELIVER_VALUE,
            BRISENDA_DELIVER_NONE, BRISENDA_DELIVER_ROUND_TRIP)
#undef BRISENDA_DELIVER_RECORD
#undef BRISENDA_DELIVER_OPTIONAL
#undef BRISENDA_DELIVER_VALUE
#undef BRISENDA_DELIVER_NONE
#undef BRISENDA_DELIVER_ROUND_TRIP
    default:
        return true;
    }
}
