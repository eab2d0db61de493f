#pragma once
#include "engine/network/LocalReplyVq.h"

// An empty reply of a type: the "wnd:" window pages start as an empty
// document that the shell fills.
class EmptyReplyVq : public LocalReplyVq {
public:
    EmptyReplyVq(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, const QByteArray& contentType,
        QObject* parent)
        : LocalReplyVq(operation, request, contentType, QByteArray(), parent)
    {
    }
};
