// Addresses and response headers from pages and servers: the address rules
// and the content-policy reading of Content-Disposition take any bytes.
#include "engine/network/ContentPolicyRewrite.h"
#include "fuzz/FuzzSupport.h"
#include "port/util/PortUtilities.h"
#include "port/util/UrlClassification.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const QString text = QString::fromUtf8(bytes);
    isLikelyWebAddress(text);
    isIPv4Address(text);
    const QString completed = completeTypedAddress(text, true);
    if (!completed.startsWith(QLatin1String("http://")) && !hasLoadableSchemePrefix(text, true))
        __builtin_trap();
    urlWithEncoding(text, QStringLiteral("GBK"));
    QString copy = text;
    collapseWhitespace(copy);
    if (copy.size() != text.size())
        __builtin_trap();
    isAttachmentDisposition(bytes);
    contentPolicyRewriteFor({ text.left(40), bytes, text });
    return 0;
}
