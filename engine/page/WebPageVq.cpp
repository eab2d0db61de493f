#include "engine/page/WebPageVq.h"
#include "engine/network/LocalSchemes.h"
#include "engine/network/NetworkAccessManagerVq.h"

WebPageVq::WebPageVq(QObject* parent)
    : QWebPage(parent)
    , m_network(new NetworkAccessManagerVq(this))
{
    registerLocalSchemes();
    setNetworkAccessManager(m_network);
}

bool WebPageVq::supportsExtension(Extension extension) const
{
    if (extension == ErrorPageExtension)
        return false;
    return QWebPage::supportsExtension(extension);
}
