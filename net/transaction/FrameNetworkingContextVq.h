#pragma once
#include "net/transaction/ResourceError.h"
#include "net/transaction/ResourceRequest.h"
#include "platform/core/RefPtr.h"
#include <QObject>
#include <QPointer>
#include <QString>

// Which frame a load belongs to, and the per-frame answers the network layer
// asks for. The frame is watched: once it is destroyed the context is invalid.
class FrameNetworkingContextVq : public platform::RefCounted {
public:
    static platform::RefPtr<FrameNetworkingContextVq> create(QObject* frame, const QString& userAgent, const QString& referrer);

    QObject* frame() const { return m_frame.data(); }
    bool isValid() const { return !m_frame.isNull(); }
    bool needsSiteSpecificQuirks() const { return false; }
    bool localFileContentSniffingEnabled() const { return false; }
    // The same null error whatever the request.
    ResourceError blockedError(const ResourceRequest&) const { return ResourceError(); }
    const QString& userAgent() const { return m_userAgent; }
    const QString& referrer() const { return m_referrer; }

private:
    FrameNetworkingContextVq(QObject* frame, const QString& userAgent, const QString& referrer);

    QPointer<QObject> m_frame;
    QString m_userAgent;
    QString m_referrer;
};
