#include "engine/network/LocalSchemes.h"
#include <QWebSecurityOrigin>

void registerLocalSchemes()
{
    static const bool registered = [] {
        QWebSecurityOrigin::addLocalScheme(QStringLiteral("local"));
        return true;
    }();
    Q_UNUSED(registered);
}
