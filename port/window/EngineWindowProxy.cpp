/*
 * Turns calls on the main thread into engine commands and hands them to the engine command queue.
 * Commands without an answer leave through post, postValue or postRecord, depending on whether
 * they carry nothing, one integer or a typed record. Questions leave through ask, which lends the
 * caller's record to the engine and waits for a limited time. The EngineProxy functions build
 * commands that concern no window, while storeViewRect and detachHandler reach the window without
 * a command id.
 */
#include "port/window/EngineWindowProxy.h"

#include "foundation/thread/EngineCommand.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/EngineCommandTable.h"
#include "foundation/thread/EngineEvents.h"
#include "platform/core/ThreadChecks.h"
#include "port/fieldinput/FieldInputCommands.h"
#include "port/pagefeatures/FeatureCommands.h"
#include "port/popup/PopupMenuCommands.h"
#include "port/view/ViewCommands.h"
#include "port/window/PortEngineCommands.h"
#include "port/window/WindowCommands.h"
#include "port/window/CWebView.h"
#include "foundation/thread/WebCoreWorkerThread.h"

// The window pointer is only copied here, not dereferenced, because the engine thread may have
// closed the window by now. The caller adds its value or payload before queueing the command; once
// it is handed over, no method here touches or deletes it.
EngineCommand* EngineWindowProxy::command(ecmd::Id type) const
{
    platform::assertMainThread();
    auto* record = new EngineCommand;
    record->window = m_window;
    record->type = type;
    return record;
}

void EngineWindowProxy::post(ecmd::Id type)
{
    EngineCommandQueue::instance().post(command(type));
}

// The integer travels in the command itself, with no payload. Flags use this too: setActive(true)
// posts 1 and setActive(false) posts 0.
void EngineWindowProxy::postValue(ecmd::Id type, intptr_t value)
{
    EngineCommand* record = command(type);
    record->value = value;
    EngineCommandQueue::instance().post(record);
}

// Takes the record by value and moves it into the payload, so the command has its own copy and the
// caller's object may change or go before the engine reads it. T comes from the argument:
// loadUrl's address is stored as a QString, for example.
template<typename T>
void EngineWindowProxy::postRecord(ecmd::Id type, T record)
{
    EngineCommand* command = this->command(type);
    command->payload = Payload::of<T>(std::move(record));
    EngineCommandQueue::instance().post(command);
}

// Unlike postRecord, this lends the caller's own object, so what the engine writes is there when
// the call returns. The record therefore has to outlive the wait, and its contents are an answer
// only when the result is true.
template<typename T>
bool EngineWindowProxy::ask(ecmd::Id type, T& record, double seconds)
{
    // Given up, the command never runs: the lent record stays untouched.
    EngineCommand* command = this->command(type);
    command->payload = Payload::borrow(record);
    return EngineCommandQueue::instance().sendSyncFor(command, seconds);
}

void EngineWindowProxy::initPage(int mode) { postValue(ecmd::InitPage, mode); }
void EngineWindowProxy::destroyWindow() { post(ecmd::DestroyWindow); }

void EngineWindowProxy::keyEvent(const EngineKeyEvent& event)
{
    postRecord(ecmd::KeyEvent, event);
}

void EngineWindowProxy::touchEvent(const EngineEventRecord& event)
{
    postRecord(ecmd::TouchEvent, event);
}

// Without an entry for LoadUrl in the command table the address is dropped, and the caller gets no
// sign of it.
void EngineWindowProxy::loadUrl(const QString& address)
{
    if (EngineCommandTable::entry(ecmd::LoadUrl))
        postRecord(ecmd::LoadUrl, address);
}

void EngineWindowProxy::goBack() { post(ecmd::GoBack); }
void EngineWindowProxy::goForward() { post(ecmd::GoForward); }
void EngineWindowProxy::reload() { post(ecmd::Reload); }
void EngineWindowProxy::stopLoading() { post(ecmd::StopLoading); }

bool EngineWindowProxy::pageProperties(PagePropertiesRecord& record, double seconds)
{
    return ask(ecmd::PageInfo, record, seconds);
}

void EngineWindowProxy::setViewRect(const QRect& rect)
{
    postRecord(ecmd::SetViewRect, ViewRectRequest { rect });
}

void EngineWindowProxy::setZoom(float scale, bool flag)
{
    postRecord(ecmd::SetZoom, ZoomRequest { scale, flag });
}

void EngineWindowProxy::computeInputRect() { post(ecmd::ComputeInputRect); }

void EngineWindowProxy::clearCookies() { post(ecmd::ClearCookies); }
void EngineWindowProxy::clearCaches() { post(ecmd::ClearCaches); }
void EngineWindowProxy::clearFormAutoFill() { post(ecmd::ClearFormAutoFill); }
void EngineWindowProxy::clearIcons() { post(ecmd::ClearIcons); }

void EngineWindowProxy::setFieldText(const QString& text, int mode)
{
    postRecord(ecmd::SetFieldText, FieldTextRequest { text, mode });
}

void EngineWindowProxy::applySettings(uint32_t changedGroups) { postValue(ecmd::ApplySettings, changedGroups); }
void EngineWindowProxy::searchSelection() { post(ecmd::SearchSelection); }
void EngineWindowProxy::copySelectedText() { post(ecmd::CopySelectedText); }
void EngineWindowProxy::contextMenuItem(int tag) { postValue(ecmd::ContextMenuItem, tag); }
void EngineWindowProxy::setVisible(int state) { postValue(ecmd::SetVisible, state); }
void EngineWindowProxy::setActive(bool active) { postValue(ecmd::SetActive, active ? 1 : 0); }
void EngineWindowProxy::applyActiveColours(bool active) { postValue(ecmd::ApplyActiveColours, active ? 1 : 0); }

// The test is for a null path, not an empty one: an empty but non-null path still travels in a
// StringCell.
void EngineWindowProxy::fileChosen(const QString& path)
{
    // The engine reads a command without a record as "no file".
    if (path.isNull())
        post(ecmd::FileChosen);
    else
        postRecord(ecmd::FileChosen, StringCell { path });
}

void EngineWindowProxy::choosePopupRow(int row, int popupId)
{
    postRecord(ecmd::ChoosePopupRow, PopupChoice { row, popupId });
}

void EngineWindowProxy::setFormAutoFillOption(int answer) { postValue(ecmd::SetFormAutoFillOption, answer); }

void EngineWindowProxy::answerElementRequest(int kind, int answer)
{
    postRecord(ecmd::AnswerElementRequest, ElementAnswer { kind, answer });
}

void EngineWindowProxy::setSmartReaderEnabled(bool on) { postValue(ecmd::SetSmartReaderEnabled, on ? 1 : 0); }

void EngineWindowProxy::setMenuSize(int width, int height)
{
    postRecord(ecmd::SetMenuSize, MenuSizeRecord { width, height });
}

void EngineWindowProxy::removeHomeTabOfPage(int pageIndex) { postValue(ecmd::RemoveHomeTabOfPage, pageIndex); }
void EngineWindowProxy::selectHomeTab(int pageIndex) { postValue(ecmd::SelectHomeTab, pageIndex); }
void EngineWindowProxy::selectHomeTabKeep(int pageIndex) { postValue(ecmd::SelectHomeTabKeep, pageIndex); }

// The table is looked up first, so with no operation registered this answers false at once,
// without making a command or waiting. False can thus mean either that or a wait that ran out.
bool EngineWindowProxy::myNaviCommand(NaviRequest& request, double seconds)
{
    return EngineCommandTable::entry(ecmd::MyNaviCommand) && ask(ecmd::MyNaviCommand, request, seconds);
}

// Built by hand instead of through EngineWindowProxy::command, which would tie the command to a
// window.
void EngineProxy::purgeMemory()
{
    platform::assertMainThread();
    auto* record = new EngineCommand;
    record->type = ecmd::PurgeMemory;
    EngineCommandQueue::instance().post(record);
}

// The snapshot is lent as in ask, so it must stay alive until this returns and is to be read only
// after true.
bool EngineProxy::naviSnapshot(NaviSnapshot& snapshot, double seconds)
{
    auto* record = new EngineCommand;
    record->type = ecmd::MyNaviSnapshot;
    record->payload = Payload::borrow(snapshot);
    return EngineCommandQueue::instance().sendSyncFor(record, seconds);
}

void EngineWindowProxy::storeViewRect(const QRect& rect)
{
    platform::assertMainThread();
    // Copied to a local so that the lambda holds the pointer and not this proxy, which may be gone
    // when the engine thread runs it. The window may have closed in between too, hence the isLive
    // test before the first use.
    CWebView* window = m_window;
    WebCoreWorkerThread::globalWebCoreThread()->performOnThread([window, rect] {
        if (CWebView::isLive(window))
            window->storeViewRect(rect);
    });
}

// Runs on the calling thread and so takes effect ahead of commands still queued. The null test
// covers a proxy made without a window; there is no isLive test, so the caller must know that the
// window still exists.
void EngineWindowProxy::detachHandler()
{
    if (m_window)
        m_window->detachHandler();
}
