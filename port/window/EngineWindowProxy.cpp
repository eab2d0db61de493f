#include "port/window/EngineWindowProxy.h"

#include "foundation/thread/EngineCommand.h"
#include "foundation/thread/EngineCommandIds.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/EngineCommandTable.h"
#include "platform/core/ThreadChecks.h"
#include "port/view/ViewCommands.h"

namespace {

void post(CWebView* window, ecmd::Id type, void* payload = nullptr)
{
    platform::assertMainThread();
    auto* record = new EngineCommand;
    record->window = window;
    record->type = type;
    record->payload = payload;
    EngineCommandQueue::instance().post(record);
}

} // namespace

void EngineWindowProxy::loadUrl(const QString& address)
{
    if (EngineCommandTable::entry(ecmd::LoadUrl))
        post(m_window, ecmd::LoadUrl, new QString(address));
}

void EngineWindowProxy::goBack() { post(m_window, ecmd::GoBack); }
void EngineWindowProxy::goForward() { post(m_window, ecmd::GoForward); }
void EngineWindowProxy::reload() { post(m_window, ecmd::Reload); }
void EngineWindowProxy::stopLoading() { post(m_window, ecmd::StopLoading); }

void EngineWindowProxy::setZoom(float scale, bool flag)
{
    post(m_window, ecmd::SetZoom, new ZoomRequest { scale, flag });
}
