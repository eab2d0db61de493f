/*
 * Builds the context that ties a load to its frame. The constructor is private, so outside code
 * goes through create() and receives the object already held by a RefPtr.
 */
#include "net/transaction/FrameNetworkingContextVq.h"

FrameNetworkingContextVq::FrameNetworkingContextVq(QObject* frame, const QString& userAgent, const QString& referrer)
    : m_frame(frame)
    , m_userAgent(userAgent)
    , m_referrer(referrer)
{
}

platform::RefPtr<FrameNetworkingContextVq> FrameNetworkingContextVq::create(QObject* frame, const QString& userAgent, const QString& referrer)
{
    return platform::RefPtr<FrameNetworkingContextVq>(new FrameNetworkingContextVq(frame, userAgent, referrer));
}
