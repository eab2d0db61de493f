/*
 * Turns a request into the app-id form post, asking the registered source for the ids at the
 * moment of the call.
 */
#include "net/transaction/AppIdPost.h"

#include "net/transaction/ResourceRequest.h"

namespace {
IAppIdSource*& registered()
{
    // The single slot behind setSource and source; returning a reference lets setSource assign to
    // it.
    static IAppIdSource* source = nullptr;
    return source;
}
} // namespace

void IAppIdSource::setSource(IAppIdSource* source)
{
    registered() = source;
}

IAppIdSource* IAppIdSource::source()
{
    return registered();
}

namespace AppIdPost {

bool isAppIdPrefix(const QString& prefix)
{
    return prefix.startsWith(QLatin1String("ext:app_is_id:"), Qt::CaseInsensitive);
}

void apply(ResourceRequest& request)
{
    const IAppIdSource* source = IAppIdSource::source();
    // 3 sets both mask bits, so both kinds are listed. Ids 12 and 34 give the body "as=12`34".
    const QString ids = source ? source->appIdList(3, QChar(0x60)) : QString();
    request.setHttpMethod(QStringLiteral("POST"));
    request.setHttpHeaderField(QStringLiteral("Connection"), QStringLiteral("close"));
    request.setHttpHeaderField(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
    request.setHttpBody(QByteArray("as=") + ids.toLatin1());
}

} // namespace AppIdPost
