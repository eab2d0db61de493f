/*
 * Answers ext requests with a response, its content and a finish or failure call to the observer.
 * start() only arms a timer; serve() then refuses the request, delivers a local page, or asks the
 * shell and waits. The shell's answer comes back by id through the queue and enters deliver() or
 * redirect(). One work timer drives all of this, and m_state decides what its next firing means.
 * Done and Failed are the end states, and the larger state values let one comparison turn late
 * answers away.
 */
#include "net/ext/ExtTransaction.h"
#include "foundation/base/AbsentPart.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/settings/ExtCommandTable.h"
#include "net/cookie/CookieStore.h"
#include "net/ext/ExtTransactionQueue.h"
#include "net/ext/IExtRequestHost.h"
#include "net/transaction/DataLoadHandler.h"
#include "net/transaction/RequestingDocuments.h"
#include "net/transaction/ResourceHandle.h"
#include "net/transaction/ResourceResponse.h"
#include "platform/core/ThreadChecks.h"
#include <QStringList>
#include <QUrl>

namespace {
bool beginsWith(const QString& text, const char* word)
{
    return text.startsWith(QLatin1String(word), Qt::CaseInsensitive);
}

// The browser's own command (quit, settings, ...) the address names,
// whatever its case and whatever query follows it, lower-cased; null when it
// names none.
QString privilegedCommand(const QString& address, const CSettingManager* settings)
{
    if (!settings || !settings->isExtCommand(address))
        return QString();
    return ExtCommandTable::commandName(address);
}

// The frame's own address for the shell; for a frame that shows nothing yet
// (a new child frame), the document that asked for it.
QString addressForShell(IExtRequestHost* host, QObject* frame)
{
    // Without a frame there is no address to report, and the caller gets a null string.
    if (!frame)
        return QString();
    QString address = host ? host->frameAddress(frame) : QString();
    if (address.isEmpty()) {
        for (const QString& document : requestingDocuments(frame)) {
            if (!document.isEmpty())
                return document;
        }
    }
    return address;
}
}

ExtTransaction::ExtTransaction(const ResourceRequest& request, ITransactionObserver* observer)
    : BaseTransaction(request, observer)
    , m_deleteTimer(this, &ExtTransaction::onDeleteTimer)
    , m_workTimer(this, &ExtTransaction::onWorkTimer)
{
    // The queue files the transaction under id(), which the base class has by now, and keeps a
    // bare pointer. The destructor therefore has to take it out again.
    ExtTransactionQueue::instance().add(this);
}

ExtTransaction::~ExtTransaction()
{
    m_workTimer.stop();
    ExtTransactionQueue::instance().remove(this);
}

// The work runs from a zero timer, so the observer gets no callback while start() is still on the
// stack. Calling it again while the timer is pending changes nothing.
int ExtTransaction::start()
{
    platform::assertEngineThread();
    if (m_state == Created)
        m_state = Started;
    if (!m_workTimer.isActive())
        m_workTimer.startOneShot(0);
    return 0;
}

// Ends the transaction without telling the observer. Leaving the queue makes a later shell answer
// for this id find nothing, and Done stops redirect() from going on if the cancel came from inside
// its callback.
void ExtTransaction::cancel()
{
    m_workTimer.stop();
    ExtTransactionQueue::instance().remove(this);
    m_state = Done;
}

// May be called from inside an observer callback, so the object is deleted from a timer and not
// here. Clearing m_observer is why the delivering methods test it again before each call.
void ExtTransaction::release()
{
    m_observer = nullptr;
    m_deleteTimer.startOneShot(0);
}

void ExtTransaction::onDeleteTimer(Timer<ExtTransaction>*)
{
    delete this;
}

// The same timer means "begin" in Started, "send the redirect's content" in RedirectSent and
// "time-out" in Waiting.
void ExtTransaction::onWorkTimer(Timer<ExtTransaction>*)
{
    switch (m_state) {
    case Started:
        serve();
        break;
    case RedirectSent:
        deliverHtml(m_savedData);
        break;
    case Waiting:
        // No answer within the time-out.
        fail();
        break;
    default:
        break;
    }
}

void ExtTransaction::serve()
{
    const QString address = m_request.urlText();
    ExtTransactionQueue& queue = ExtTransactionQueue::instance();
    // Other kinds of observer have no frame to offer; they are treated like a load without a frame
    // and fail below.
    auto* handler = dynamic_cast<DataLoadHandler*>(m_observer);
    QObject* frame = handler ? handler->frame() : nullptr;
    IExtRequestHost* host = queue.host();
    const QString frameAddress = addressForShell(host, frame);
    const CSettingManager* settings = CSettingManager::existingInstance();
    const bool trusted = isTrustedRequester(frame);
    const QString command = privilegedCommand(address, settings);

    // The browser's own commands run only for its own pages and hosts.
    if (!trusted && !command.isNull()) {
        fail();
        return;
    }
    // Done before the frame test, because a load without a frame can still hand over a download
    // cookie even though it then fails.
    if (beginsWith(address, "ext:vq_dw:"))
        handOverDownload(address, trusted);
    // A recognised command is looked up by its plain lower-case name, so a query or odd casing
    // does not change the kind.
    if (settings)
        m_kind = settings->extCommandKind(command.isNull() ? address : command);
    if (!frame) {
        // Nothing to ask and nobody to hand over to: fail rather than hang.
        fail();
        return;
    }
    if (!queue.localPages())
        noteAbsentPart("local page source", "the browser's own pages (start, error, help) stay empty");
    // Null means that the store has no such page. An empty but non-null array is a page and is
    // delivered with length 0.
    const QByteArray content = queue.localPages() ? queue.localPages()->page(frameAddress, address, false) : QByteArray();
    if (content.isNull()) {
        if (!host || !host->requestExtContent(frame, m_kind, frameAddress, address, id())) {
            fail();
            return;
        }
        // Wait for the shell's answer or the time-out.
        m_state = Waiting;
        // This is the timer that started serve(), now armed as the time-out; deliver() and
        // redirect() stop it when the answer arrives.
        m_workTimer.startOneShot(kAnswerTimeout);
        return;
    }
    deliver(content, beginsWith(address, "ext:localimg:"), true);
}

void ExtTransaction::handOverDownload(const QString& address, bool trusted)
{
    // When settings exist, serve() replaces this with the kind they give for the address.
    m_kind = 2;
    // A remote page may not plant cookies: only the shell's own loads (no
    // frame), internal pages and own hosts hand over a download cookie.
    if (!trusted)
        return;
    // The prefix "ext:vq_dw:" is 10 characters long. What follows is split at bars, plain or
    // escaped: part 0 is the download's URL, part 2 the escaped cookie, and part 1 is not used
    // here. "U|x|a%3D1" gives the URL "U" and the cookie "a=1".
    const QStringList parts = address.mid(10).replace(QLatin1String("%7C"), QLatin1String("|"), Qt::CaseInsensitive).split(QLatin1Char('|'));
    if (parts.size() < 3)
        return;
    const QUrl url(parts.at(0));
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    // The store keeps cookie bytes: those the address spells out.
    const QString cookie = QString::fromLatin1(QByteArray::fromPercentEncoding(parts.at(2).toUtf8()));
    if (!cookie.isEmpty())
        CookieStore::instance().setCookieFromHeader(url, cookie);
}

void ExtTransaction::deliverHtml(const QByteArray& data)
{
    deliver(data, false);
}

void ExtTransaction::deliverImage(const QByteArray& data)
{
    deliver(data, true);
}

// Common end of local pages and shell answers. A transaction that is Done or Failed ignores the
// data, while RedirectSent still passes, since the content of a redirect comes through here too.
// Null data becomes a failure.
void ExtTransaction::deliver(const QByteArray& data, bool image, bool fromStore)
{
    m_workTimer.stop();
    if (m_state > RedirectSent)
        return;
    if (data.isNull()) {
        fail();
        return;
    }
    // Internal pages are never shown inside a web page's frames.
    auto* handler = dynamic_cast<DataLoadHandler*>(m_observer);
    // Images are exempt, so a web page's frame can still receive them.
    if (!image && handler && isFramedByWebDocument(handler->frame())) {
        fail();
        return;
    }
    ResourceResponse response(m_request.url());
    response.setHttpStatusCode(200);
    response.setHttpStatusText(QStringLiteral("OK"));
    response.setExpectedContentLength(data.size());
    if (image) {
        response.setMimeType(QStringLiteral("image/png"));
    } else {
        response.setMimeType(QStringLiteral("text/html"));
        response.setTextEncodingName(QStringLiteral("UTF-8"));
        response.setLocalPage(fromStore);
    }
    deliverContent(response, data);
}

// Each callback may release the transaction, which clears m_observer but leaves the object alive
// until its delete timer fires. Done is set before the last call, so an observer asking for the
// state there sees a finished transaction.
void ExtTransaction::deliverContent(const ResourceResponse& response, const QByteArray& data)
{
    m_state = Delivering;
    if (m_observer)
        m_observer->didReceiveResponse(response);
    if (m_observer)
        m_observer->didReceiveData(data.constData(), data.size(), data.size());
    m_state = Done;
    if (m_observer)
        m_observer->didFinishLoading();
}

// Reports a 302 to the observer, then delivers the content the shell sent along; this class does
// not load the location itself. The content waits in m_savedData for the next timer turn.
void ExtTransaction::redirect(const QByteArray& data, const QString& location)
{
    m_workTimer.stop();
    if (m_state > RedirectSent)
        return;
    m_savedData = data;
    // Copying keeps everything else about the request; only the address changes.
    ResourceRequest newRequest = m_request;
    newRequest.setUrl(QUrl(location));
    ResourceResponse response(m_request.url());
    response.setMimeType(QStringLiteral("text/html"));
    response.setExpectedContentLength(0);
    response.setTextEncodingName(QStringLiteral("UTF-8"));
    response.setHttpStatusCode(302);
    response.setHttpStatusText(QStringLiteral("OK"));
    response.setHttpHeaderField(QStringLiteral("Location"), location);
    response.setHttpHeaderField(QStringLiteral("Connection"), QStringLiteral("Close"));
    // Set before the callback, so that a cancel() made inside it shows as a changed state
    // afterwards.
    m_state = RedirectSent;
    if (m_observer)
        m_observer->willSendRequest(newRequest, response);
    // Cancelled or released meanwhile: nobody takes the content.
    if (!m_observer || m_state != RedirectSent)
        return;
    if (auto* handler = dynamic_cast<DataLoadHandler*>(m_observer))
        handler->handle()->firstRequest() = newRequest;
    m_workTimer.startOneShot(0);
}

// Used for refusals, missing content and the time-out alike. The observer sees a 404 with an empty
// body and then the failure. The transaction stays in the queue, but an answer arriving now is
// dropped because Failed lies above RedirectSent.
void ExtTransaction::fail()
{
    m_workTimer.stop();
    m_state = Failed;
    ResourceResponse response(m_request.url());
    response.setMimeType(QStringLiteral("text/html"));
    response.setExpectedContentLength(0);
    response.setTextEncodingName(QStringLiteral("gb2312"));
    response.setHttpStatusCode(404);
    if (m_observer)
        m_observer->didReceiveResponse(response);
    if (m_observer)
        m_observer->didReceiveData("", 0, 0);
    if (m_observer)
        m_observer->didFail(ResourceError());
}
