#include "engine/network/ReplyFailure.h"

ReplyFailure replyFailureFor(bool hadResponse, const ResourceError& error)
{
    ReplyFailure failure;
    if (hadResponse) {
        // An error page: response, one piece, then the failure.
        failure.error = QNetworkReply::ContentNotFoundError;
        failure.pageStatus = 404;
    } else if (error.isNull()) {
        // Nothing serves the address (unknown scheme, refused "local:").
        failure.error = QNetworkReply::ProtocolUnknownError;
    } else {
        failure.error = QNetworkReply::ContentNotFoundError;
    }
    failure.errorText = error.localizedDescription();
    if (failure.errorText.isEmpty())
        failure.errorText = error.isNull() ? QStringLiteral("No transaction serves this address")
                                           : QStringLiteral("The load failed");
    return failure;
}
