/*
 * Supplies the script that defines window.postVqMessage, which hands its argument as a string to
 * the bridge, if one exists.
 */
#include "engine/page/VqMessageBridge.h"

QString VqMessageBridge::bridgeName()
{
    return QStringLiteral("__vqMessageBridge");
}

QString VqMessageBridge::scriptPart()
{
    return QStringLiteral(
        "(function (bridge) {"
        "  if (!bridge) return;"
        "  window.postVqMessage = function (message) { bridge.post(String(message)); };"
        "})(window.__vqMessageBridge);");
}
