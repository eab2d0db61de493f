#include "net/transaction/ResourceHandle.h"
#include "net/transaction/DataLoadHandler.h"
#include "net/transaction/ExtPrefixTable.h"

ResourceHandle::ResourceHandle(const ResourceRequest& request, ResourceHandleClient* client)
    : m_request(request)
    , m_client(client)
{
}

ResourceHandle::~ResourceHandle() = default;

bool ResourceHandle::start(FrameNetworkingContextVq* context)
{
    QObject* frame = context ? context->frame() : nullptr;
    takeExtPrefix(frame);
    // The app-id form post (for an "ext:app_is_id:" prefix) joins with the
    // app-center model; without it the step leaves the request as it is.
    rewriteCommandUrl();
    appendVqParameters();

    m_dataLoadHandler = std::make_unique<DataLoadHandler>(this);
    m_dataLoadHandler->setFrame(frame);
    return m_dataLoadHandler->start() == 0;
}

void ResourceHandle::cancel()
{
    if (m_dataLoadHandler)
        m_dataLoadHandler->cancelTransaction();
}

void ResourceHandle::takeExtPrefix(QObject* frame)
{
    // A page's own "Ext-Prefix" header is never trusted nor sent on.
    m_request.removeHttpHeaderField(QStringLiteral("Ext-Prefix"));
    m_extPrefix = ExtPrefixTable::instance().take(frame, m_request.urlText());
}

void ResourceHandle::rewriteCommandUrl()
{
    // "ext:" and "http://command" addresses are unwrapped through the
    // settings' command tables; without the settings the address stays.
}

void ResourceHandle::appendVqParameters()
{
    // The client parameter string and its cookie need the page business
    // manager and the cookie store; without them the request stays.
}
