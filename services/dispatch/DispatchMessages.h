#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>

class CSettingManager;

// The dispatch request: one XML element `assign` with the client's identity
// in 20 attributes, in their order, values XML-escaped; no declaration, no
// line end. Without a settings manager the identity values are empty.
QByteArray buildAssignRequest(const CSettingManager* settings);

// The dispatch reply: records of a 16-bit big-endian length and that many
// bytes (ISO-8859-1), key then value, up to the end of the body. Keys are
// lower-cased, a later record replaces an earlier one, an empty key is
// dropped; a length that runs past the end takes what remains, a length of
// 0 or less reads nothing.
QHash<QString, QString> parseDispatchReply(const QByteArray& body);
