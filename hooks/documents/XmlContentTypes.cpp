/*
 * Gives the two WML media types as text/xml, whatever their case, and keeps the parameters:
 * "text/vnd.wap.wml;charset=gbk" becomes "text/xml;charset=gbk".
 */
#include "hooks/documents/XmlContentTypes.h"

QByteArray engineContentType(const QByteArray& contentType)
{
    const int semicolon = contentType.indexOf(';');
    const QByteArray mime = (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed().toLower();
    if (mime != "text/vnd.wap.wml" && mime != "application/vnd.wap.wmlc")
        return contentType;
    return "text/xml" + (semicolon < 0 ? QByteArray() : contentType.mid(semicolon));
}
