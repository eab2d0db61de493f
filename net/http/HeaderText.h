#pragma once
#include <QString>

namespace VqNet {

// A header name is a non-empty token without separators or line breaks.
bool isValidHeaderName(const QString& name);
// A header value holds no CR or LF, which would start a new header line.
bool isValidHeaderValue(const QString& value);

} // namespace VqNet
