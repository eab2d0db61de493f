/*
 * Fills the request record: header text is checked by the HeaderText functions before it enters
 * the list, which is searched from the front without regard to case.
 */
#include "net/http/CHttpRequest.h"
#include "net/http/HeaderText.h"

namespace VqNet {

CHttpRequest::CHttpRequest(const QString& urlText)
    : url(urlText)
{
}

CHttpRequest::~CHttpRequest() = default;

bool CHttpRequest::setBody(const char* bytes, int32_t length)
{
    // Dropped first, so a refused call also leaves no earlier body behind.
    m_body = QByteArray();
    if (!bytes || length <= 0)
        return false;
    // QByteArray keeps a 0 byte after its data.
    m_body = QByteArray(bytes, length);
    return true;
}

bool CHttpRequest::setHeader(const QString& name, const QString& value)
{
    if (!isValidHeaderName(name) || !isValidHeaderValue(value))
        return false;
    for (auto& field : m_headers) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0) {
            // Replaced in place: the field keeps its position but takes the new spelling of the
            // name.
            field = { name, value };
            return true;
        }
    }
    m_headers.append({ name, value });
    return true;
}

QString CHttpRequest::header(const QString& name) const
{
    for (const auto& field : m_headers) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return field.second;
    }
    return QString();
}

} // namespace VqNet
