/*
 * Adds the local schemes to the engine's list from a static's initializer, which runs on the first
 * call only; later calls do nothing.
 */
#include "engine/network/LocalSchemes.h"
#include <QWebSecurityOrigin>

void registerLocalSchemes()
{
    static const bool registered = [] {
        QWebSecurityOrigin::addLocalScheme(QStringLiteral("local"));
        // The engine lower-cases schemes before it asks.
        for (char letter = 'a'; letter <= 'z'; ++letter)
            QWebSecurityOrigin::addLocalScheme(QString(QLatin1Char(letter)));
        return true;
    }();
    Q_UNUSED(registered);
}
