#pragma once
#include "foundation/thread/Payload.h"
#include "foundation/thread/ShellCommand.h"
#include "port/window/CWebView.h"
#include "port/window/WindowEvents.h"

#include <memory>

class IThreadCmdHandler;

// The engine side of the window events: one typed method per event of the
// list in WindowEvents.h, each posted to the main thread in order through the
// shell-thread bridge, where the receiver's method of the same name runs. A
// posting method answers whether a receiver was there to take it (the record
// is freed otherwise); a round trip waits re-entrantly and, unless it was
// cancelled, leaves the shell's answer in the caller's record.
class WindowEventSender {
public:
    // To the tab of an engine window: nothing is sent once it lost its tab.
    explicit WindowEventSender(CWebView& window)
        : m_window(&window)
    {
    }
    // To one receiver (the context-menu view); nothing is sent to none.
    explicit WindowEventSender(IThreadCmdHandler* receiver)
        : m_receiver(receiver)
    {
    }

#define BRISENDA_SEND_RECORD(id, method, Record) \
    bool method(Record record) { return post(wcmd::id, makePayload(std::move(record)), 0); } \
    bool method(std::unique_ptr<Record> record) \
    { \
        return post(wcmd::id, Payload::adopt(std::move(record)), 0); \
    }
#define BRISENDA_SEND_VALUE(id, method) \
    bool method(int value) { return post(wcmd::id, nullptr, value); }
#define BRISENDA_SEND_NONE(id, method) \
    bool method() { return post(wcmd::id, nullptr, 0); }
#define BRISENDA_SEND_ROUND_TRIP(id, method, Record) \
    CWebView::RoundTrip method(Record& record) { return roundTrip(wcmd::id, record); }
    BRISENDA_WINDOW_EVENTS(BRISENDA_SEND_RECORD, BRISENDA_SEND_RECORD, BRISENDA_SEND_VALUE, BRISENDA_SEND_NONE,
        BRISENDA_SEND_ROUND_TRIP)
#undef BRISENDA_SEND_RECORD
#undef BRISENDA_SEND_VALUE
#undef BRISENDA_SEND_NONE
#undef BRISENDA_SEND_ROUND_TRIP

private:
    template<typename Record>
    static std::unique_ptr<Payload> makePayload(Record record);
    bool post(wcmd::Id id, std::unique_ptr<Payload> payload, intptr_t value);
    template<typename Record>
    CWebView::RoundTrip roundTrip(wcmd::Id id, Record& record);

    CWebView* m_window = nullptr;
    IThreadCmdHandler* m_receiver = nullptr;
};

template<typename Record>
std::unique_ptr<Payload> WindowEventSender::makePayload(Record record)
{
    return Payload::of<Record>(std::move(record));
}

template<typename Record>
CWebView::RoundTrip WindowEventSender::roundTrip(wcmd::Id id, Record& record)
{
    if (!m_window)
        return CWebView::RoundTrip::NotSent;
    auto* command = new ShellCommand;
    command->type = id;
    command->payload = Payload::of<Record>(std::move(record));
    command->flags = ShellCommand::SenderKeepsRecord;
    const CWebView::RoundTrip trip = m_window->sendRoundTrip(command);
    if (trip == CWebView::RoundTrip::Cancelled)
        return trip; // record and payload are the bridge's now
    if (Record* answered = payloadAs<Record>(command->payload))
        record = std::move(*answered);
    delete command;
    return trip;
}
