#pragma once
#include "hooks/documents/RecodedToken.h"

#include <QByteArray>

namespace recoded {

// The charset a meta tag of a recoded page declares, looked for until the
// first declaration or the first body tag (done is set then). Empty when
// the token declares none.
QByteArray sniffCharset(const RecodedToken& token, bool& done);

// The charset named in a content value ("text/html; charset=gbk"), or empty.
QByteArray charsetFromContent(const QString& content);

} // namespace recoded
