#pragma once
#include "net/transaction/ResourceError.h"
#include <QNetworkReply>
#include <QString>

// The one table from the transactions' failure forms to what the reply tells
// the engine. See engine/README.md for what the engine then shows.
struct ReplyFailure {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    // Status given to an error page without a status of its own, so the engine
    // shows the page's body (as it does for a server's error page).
    int pageStatus = 0;
};

ReplyFailure replyFailureFor(bool hadResponse, const ResourceError& error);
