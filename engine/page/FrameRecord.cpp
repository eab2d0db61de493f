/*
 * Keeps two records for a frame: a pending one, filled while a response is on its way, and the
 * current one for the document shown. follow() ties them to the frame's signals: a provisional
 * load arms the entry, and the next signal that reveals a new document runs commit(), which
 * promotes the pending record, raises the generation and tells the listeners. Marks for an error
 * page or a local page wait in the entry until that commit uses them up.
 */
#include "engine/page/FrameRecord.h"

#include <QWebFrame>
#include <utility>

FrameRecords& FrameRecords::instance()
{
    static FrameRecords* records = new FrameRecords;
    return *records;
}

FrameRecord& FrameRecords::pending(QWebFrame* frame)
{
    Entry& entry = m_frames[frame];
    // Repeated calls before a commit return the same record, so callers can fill it in steps.
    if (!entry.pending) {
        entry.pending = std::make_shared<FrameRecord>();
        entry.pending->mainFrame = frame && !frame->parentFrame();
    }
    return *entry.pending;
}

bool FrameRecords::hasPending(const QWebFrame* frame, const FrameRecord* record) const
{
    auto it = m_frames.constFind(frame);
    // Compares identity, not content: this tells whether a record seen earlier is still the one
    // waiting.
    return it != m_frames.constEnd() && it->pending.get() == record;
}

const FrameRecord* FrameRecords::recordFor(const QWebFrame* frame, const QUrl& address) const
{
    auto it = m_frames.constFind(frame);
    if (it == m_frames.constEnd())
        return nullptr;
    const QUrl bare = address.adjusted(QUrl::RemoveFragment);
    // Pending comes first, so while the same address reloads, the incoming response's record wins
    // over the shown document's.
    for (const FrameRecord* record : { it->pending.get(), it->current.get() }) {
        if (record && record->address.adjusted(QUrl::RemoveFragment) == bare)
            return record;
    }
    return nullptr;
}

FrameRecord* FrameRecords::current(const QWebFrame* frame)
{
    auto it = m_frames.find(frame);
    // The entry owns the record; the pointer ends with the next commit or when the frame goes.
    return it == m_frames.end() ? nullptr : it->current.get();
}

const FrameRecord* FrameRecords::current(const QWebFrame* frame) const
{
    auto it = m_frames.constFind(frame);
    return it == m_frames.constEnd() ? nullptr : it->current.get();
}

uint64_t FrameRecords::generation(const QWebFrame* frame) const
{
    auto it = m_frames.constFind(frame);
    return it == m_frames.constEnd() ? 0 : it->generation;
}

void FrameRecords::markErrorPage(const QWebFrame* frame)
{
    m_frames[frame].nextIsErrorPage = true;
}

void FrameRecords::markLocalPage(const QWebFrame* frame)
{
    m_frames[frame].nextIsLocalPage = true;
}

bool FrameRecords::isLocalChain(const QWebFrame* frame) const
{
    if (!frame)
        return false;
    // One frame on the way up to the main frame without a record, or without the flag, makes the
    // answer false.
    for (const QWebFrame* at = frame; at; at = at->parentFrame()) {
        const FrameRecord* record = current(at);
        if (!record || !record->has(FrameRecord::LocalPage))
            return false;
    }
    return true;
}

void FrameRecords::setFlag(QWebFrame* frame, FrameRecord::Flag flag, bool on)
{
    FrameRecord* record = current(frame);
    if (!record)
        return;
    const uint8_t before = record->flags;
    record->flags = on ? (before | flag) : (before & ~flag);
    if (record->flags == before)
        return;
    // The XOR leaves only the bits that differ: flags going from 1 to 3 report 2.
    const uint8_t changed = before ^ record->flags;
    // Iterates over a copy because a listener may add or remove listeners during the call; those
    // removed meanwhile are skipped.
    const QList<IFrameRecordListener*> listeners = m_listeners;
    for (IFrameRecordListener* listener : listeners) {
        if (m_listeners.contains(listener))
            listener->frameFlagsChanged(frame, *record, changed);
    }
}

void FrameRecords::addListener(IFrameRecordListener* listener)
{
    if (listener && !m_listeners.contains(listener))
        m_listeners.append(listener);
}

void FrameRecords::removeListener(IFrameRecordListener* listener)
{
    m_listeners.removeAll(listener);
}

void FrameRecords::follow(QWebFrame* frame)
{
    if (!frame)
        return;
    const QWebFrame* key = frame;
    m_frames[key];
    QObject::connect(frame, &QWebFrame::provisionalLoad, frame, [key] {
        // Uses find() rather than operator[], so a late signal cannot bring back an entry already
        // removed.
        auto it = FrameRecords::instance().m_frames.find(key);
        if (it != FrameRecords::instance().m_frames.end())
            it->provisional = true;
    });
    // The first address change after a provisional load is the main
    // frame's commit (fragment and pushState moves change the address
    // alone); subframes tell no address change, so their new document is
    // seen when its window object is made, or at its first layout.
    auto commitIfProvisional = [frame] { FrameRecords::instance().commitIfProvisional(frame); };
    if (!frame->parentFrame()) {
        QObject::connect(frame, &QWebFrame::urlChanged, frame, commitIfProvisional);
    } else {
        QObject::connect(frame, &QWebFrame::javaScriptWindowObjectCleared, frame, commitIfProvisional);
        QObject::connect(frame, &QWebFrame::initialLayoutCompleted, frame, commitIfProvisional);
        QObject::connect(frame, &QWebFrame::loadFinished, frame, commitIfProvisional);
    }
    QObject::connect(frame, &QObject::destroyed, [key] { FrameRecords::instance().m_frames.remove(key); });
}

void FrameRecords::commitIfProvisional(QWebFrame* frame)
{
    auto it = m_frames.find(frame);
    // Several signals can report the same document; commit() clears the flag, so the later ones do
    // nothing.
    if (it == m_frames.end() || !it->provisional)
        return;
    commit(frame);
}

void FrameRecords::commit(QWebFrame* frame)
{
    Entry& entry = m_frames[frame];
    entry.provisional = false;
    // Moving it out leaves nothing pending, so the next response starts a fresh record.
    std::shared_ptr<FrameRecord> record = std::move(entry.pending);
    // A response of a load that did not become this document (a download,
    // a stopped load) is not its record.
    if (record && frame && !record->address.isEmpty()
        && record->address.adjusted(QUrl::RemoveFragment) != frame->url().adjusted(QUrl::RemoveFragment))
        record.reset();
    // Every commit ends with a current record, even when no response was recorded for the
    // document.
    if (!record) {
        record = std::make_shared<FrameRecord>();
        record->mainFrame = frame && !frame->parentFrame();
    }
    // The count lives in the entry and so outlasts the records; the first commit gives 1, and
    // generation() answers 0 for an unknown frame.
    record->generation = ++entry.generation;
    // Reads and clears in one step, so a mark applies to one commit and not to the document after
    // it.
    record->errorPage = std::exchange(entry.nextIsErrorPage, false);
    if (std::exchange(entry.nextIsLocalPage, false))
        record->flags |= FrameRecord::LocalPage;
    if (frame)
        record->address = frame->url();
    entry.current = std::move(record);
    const QList<IFrameRecordListener*> listeners = m_listeners;
    for (IFrameRecordListener* listener : listeners) {
        // Looked up anew for each listener, since the previous one may have caused another commit
        // or the frame's removal.
        FrameRecord* now = current(frame);
        if (!now || !m_listeners.contains(listener))
            break;
        listener->frameCommitted(frame, *now);
    }
}
