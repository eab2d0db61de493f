/*
 * Parses the address when the work timer fires and delivers response, body and finish within that
 * one turn. The observer is tested again before each later event, because a callback may clear it.
 * An address that does not parse gets an empty HTML response followed by a null failure.
 */
#include "net/transaction/DataTransaction.h"
#include "net/transaction/DataUrl.h"

void DataTransaction::workTimerFired()
{
    if (!m_observer)
        return;
    const DataUrl data = DataUrl::parse(m_request.urlText());
    if (!data.valid) {
        sendFailure();
        return;
    }
    ResourceResponse response(m_request.url());
    response.setMimeType(data.mimeType);
    response.setTextEncodingName(data.textEncoding);
    m_observer->didReceiveResponse(response);
    // An empty body, which base64 text that fails to decode also leaves, skips the data event but
    // still finishes normally.
    if (m_observer && !data.body.isEmpty())
        m_observer->didReceiveData(data.body.constData(), data.body.size(), data.body.size());
    if (m_observer)
        m_observer->didFinishLoading();
}

void DataTransaction::sendFailure()
{
    ResourceResponse response(m_request.url());
    response.setMimeType(QStringLiteral("text/html"));
    response.setExpectedContentLength(0);
    response.setTextEncodingName(QStringLiteral("gb2312"));
    m_observer->didReceiveResponse(response);
    if (m_observer)
        m_observer->didReceiveData("", 0, 0);
    if (m_observer)
        m_observer->didFail(ResourceError());
}
