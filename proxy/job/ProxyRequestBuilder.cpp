// The rewrite of an engine request into a proxy POST: the whole request and
// the issuing page's state go into one parameter block as the body.
#include "engine/page/FrameRecord.h"
#include "engine/page/WebPageVq.h"
#include "features/formstate/PageFormState.h"
#include "hooks/ScriptActionState.h"
#include "foundation/settings/CSettingManager.h"
#include "net/cache/CacheFileName.h"
#include "net/cache/IconManager.h"
#include "net/cookie/CookieStore.h"
#include "net/transaction/ResourceHandle.h"
#include "port/window/CWebView.h"
#include "proxy/block/ProxyParamBlock.h"
#include "proxy/job/ProxyState.h"
#include "proxy/job/VqproxyJob.h"
#include "proxy/link/FormBodyParts.h"
#include "proxy/media/MediaIdCache.h"
#include "proxy/userinfo/ProxyUserInfo.h"
#include "platform/core/Clock.h"

#include <QUrl>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

namespace {

// Bytes as one character each, the block's text form; every byte, NUL
// included (media ids and bodies hold them).
QString asBytes(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.constData(), bytes.size());
}

const char kPageIdProperty[] = "brisendaProxyPageId";

// Numbers a page on its first request, from 1 up, and keeps the number as a property of the page
// object, so its later requests carry the same value. An invalid variant means the page has no
// number yet.
int pageIdentity(QWebPage* page)
{
    static int next = 0;
    QVariant id = page->property(kPageIdProperty);
    if (!id.isValid()) {
        id = ++next;
        page->setProperty(kPageIdProperty, id);
    }
    return id.toInt();
}

// For the vq.cmd host the frame's own host is taken; without a frame vq.cmd itself is returned.
QString hostForUserInfo(const QUrl& url, const QWebFrame* frame)
{
    if (url.host().compare(QLatin1String("vq.cmd"), Qt::CaseInsensitive) == 0 && frame)
        return frame->url().host();
    return url.host();
}

} // namespace

// The id is 24 hex digits: 8 each for the serial's hash, the URL's hash and the time. Zero padding
// keeps the parts in place; one URL asked twice at the same whole clock value gets the same id.
QString VqproxyJob::makeJobId(const QString& url) const
{
    const uint32_t now = uint32_t(int64_t(platform::Clock::now()));
    // The engine's string hash and its case-folding form (each unit folded).
    return QString::asprintf("%08X%08X%08X", cacheStringHash(m_sn.toCaseFolded()), cacheStringHash(url), now);
}

// 0 and -1 count as unset and give 3 or 0 by the flag; another quality moves up by one, so 1 gives
// 2 and 2 gives 3. buildRequest passes false, so an unset quality is sent as 0.
int VqproxyJob::imageQualityCode(int quality, bool extraFlag)
{
    if (quality != 0 && quality != -1)
        return quality + 1;
    return extraFlag ? 3 : 0;
}

// Only a main-frame load can ask for the icon. A load of another address than the frame's asks for
// it at once; a load of the same address asks just when IconManager does not hold the icon as
// current.
bool VqproxyJob::wantsFavicon(const ResourceRequest& request) const
{
    if (!m_isMainFrame || !m_frame)
        return false;
    if (request.url() != m_frame->url())
        return true;
    const QUrl u = request.url();
    QString icon = u.scheme() + QStringLiteral("://") + u.host();
    // QUrl::port() gives -1 when the address names no port.
    if (u.port() != -1)
        icon += QLatin1Char(':') + QString::number(u.port());
    icon += QStringLiteral("/favicon.ico");
    return !IconManager::instance().isIconCurrent(request.urlText(), icon);
}

// Rewrites the request only after the block has serialised, so on false the request is still as it
// came; the page's action flag and m_formState may have changed by then. A null form means the
// request's own body is sent.
bool VqproxyJob::buildRequest(const Proxy::ProxyConnectionParams& params, ResourceRequest& request, const Proxy::FormBodyParts* form)
{
    using Block = ProxyParamBlock;
    ProxyParamBlock block;
    ProxyState& state = ProxyState::shared();
    QString headerText;
    QByteArray body;
    QVector<qint64> partSizes;
    const bool post = request.httpMethod() == QLatin1String("POST");

    if (post && !request.httpBody().isEmpty()) {
        // A form's files go to the upload server, not into the block.
        body = form ? form->flattened : request.httpBody();
        if (form)
            partSizes = form->partSizes;
        if (!request.hasHttpHeaderField(QStringLiteral("Content-Length")))
            headerText = QStringLiteral("Content-Length: %1\r\n").arg(body.size());
        // The form's character set travels with the engine's Content-Type.
        const QString type = request.httpHeaderField(QStringLiteral("Content-Type"));
        // Takes what follows the 8 characters of "charset=" up to the next semicolon:
        // "charset=gbk; x=1" gives "gbk".
        const int charset = type.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
        block.add(0xA6, Block::Text, charset >= 0 ? type.mid(charset + 8).section(QLatin1Char(';'), 0, 0).trimmed() : QString(""));
    }
    block.add(0x60, Block::Blob, asBytes(body));

    // Of the request's own headers the short form sends only Content-Type; the long form sends
    // each one and fills in a missing Accept-Language.
    if (state.shortForm()) {
        if (request.hasHttpHeaderField(QStringLiteral("Content-Type")))
            headerText += QStringLiteral("Content-Type: ") + request.httpHeaderField(QStringLiteral("Content-Type")) + QStringLiteral("\r\n");
    } else {
        for (const auto& field : request.httpHeaderFields())
            headerText += field.first + QStringLiteral(": ") + field.second + QStringLiteral("\r\n");
        if (!request.hasHttpHeaderField(QStringLiteral("Accept-Language")))
            headerText += QStringLiteral("Accept-Language: zh-cn\r\n");
    }
    block.add(0xAC, Block::Text, asBytes(headerText.toUtf8()));

    const QUrl cookieUrl = request.url().host().compare(QLatin1String("vq.cmd"), Qt::CaseInsensitive) == 0 && m_frame
        ? m_frame->url() : request.url();
    QString cookies;
    if (CookieStore::instance().cookieHeaderForUrl(cookieUrl, cookies) && !cookies.isEmpty())
        block.add(0xA7, Block::Text, cookies);

    // Must stand before addPageParams, which adds this tag again with an empty text for a scripted
    // action.
    block.add(0xA5, Block::Text, request.urlText());
    block.add(0xD5, Block::Byte, QStringLiteral("66"));

    // The flag picks the tag order in serialize() and bit 2 of tag 0x04 states the same choice
    // inside the block, so both must come from one value.
    block.setShortForm(state.shortForm());
    block.setBit(0x04, Block::Byte, 2, state.shortForm());
    const bool ajax = request.httpHeaderField(QStringLiteral("isAjaxRequest")) == QLatin1String("1");
    for (int bit : {12, 13, 14})
        block.setBit(0x41, Block::Int, bit, !ajax);

    const QString session = params.value(Proxy::ConnectionParam::UploadSession);
    if (partSizes.size() > 1 && !session.isEmpty()) {
        // Has to be set before addPageParams, which hands it to a new PageFormState.
        m_uploadRef = QStringLiteral("upload://") + session;
        block.addPair(0x13, Block::Pairs, QStringLiteral("ssn"), m_uploadRef);
        // Sizes 120, 40 and 30 write "pos" 120 and "pos" 40; the last size is left out.
        for (int i = 0; i + 1 < partSizes.size(); ++i)
            block.appendPair(0x13, Block::Pairs, QStringLiteral("pos"), QString::number(partSizes[i]));
        if (CSettingManager::existingInstance())
            block.appendPair(0x13, Block::Pairs, QStringLiteral("upad"), ProxyState::uploadServerUrl());
    }

    // The plain value goes in before the bits that join it: a multipart POST that wants the icon
    // gives 1 + 4 + 16 = 21.
    if (post)
        block.add(0xD6, Block::Byte, QStringLiteral("1"));
    if (request.httpHeaderField(QStringLiteral("Content-Type")).startsWith(QLatin1String("multipart/form-data"), Qt::CaseInsensitive))
        block.setBit(0xD6, Block::Byte, 2, true);
    if (wantsFavicon(request))
        block.setBit(0xD6, Block::Byte, 4, true);

    QWebPage* page = m_frame ? m_frame->page() : nullptr;
    if (page) {
        const CWebView* window = CWebView::windowForPage(page);
        const int quality = window ? window->hookSettings(page).imageQuality : 0;
        const int proxyMode = window ? window->hookSettings(page).proxyMode : 0;
        // The view mode of engine command 14 is not kept by the engine
        // binding: 0 (normal) stands for it.
        const int viewMode = 0;
        const bool scripts = page->settings()->testAttribute(QWebSettings::JavascriptEnabled);
        block.add(0xD4, Block::Byte, QString::number(imageQualityCode(quality, false)));
        block.setBit(0xD3, Block::Byte, 5, proxyMode == 1);
        block.setBit(0xD3, Block::Byte, 7, viewMode == 2);
        // With viewMode fixed at 0, this bit is on exactly when scripts are disabled.
        block.setBit(0xD3, Block::Byte, 4, viewMode != 2 && !scripts);
        // Two bits wide from bit 15, so it fills bits 15 and 16, between 12-14 above and 17-18
        // below.
        block.setBits(0x41, Block::Int, 15, 2, uint32_t(viewMode));
    }
    block.setBit(0x41, Block::Int, 17, params.value(Proxy::ConnectionParam::MainResource) != QLatin1String("1"));
    block.setBit(0x41, Block::Int, 18, true);

    bool hasJobId = false;
    bool secondLink = false;
    if (!params.value(Proxy::ConnectionParam::JobId).isEmpty()) {
        block.add(0xB2, Block::Text, params.value(Proxy::ConnectionParam::JobId));
        hasJobId = true;
        // Read only beside a job id, so secondLink implies hasJobId in addPageParams.
        secondLink = params.value(Proxy::ConnectionParam::Link) == QLatin1String("2");
    }
    // A second URL shuts out the media ids. Without one they are looked up unless this is the
    // second link or the target type is above 2; a missing type counts as 2, and a text that is no
    // number reads as 0 and passes too.
    if (!params.value(Proxy::ConnectionParam::SecondUrl).isEmpty()) {
        block.add(0xB1, Block::Text, params.value(Proxy::ConnectionParam::SecondUrl));
    } else if (!secondLink && params.value(Proxy::ConnectionParam::TargetType, QStringLiteral("2")).toInt() <= 2) {
        const QByteArray ids = Proxy::MediaIdCache::shared().lookup(request.urlText(), request.httpHeaderField(QStringLiteral("Referer")));
        if (ids.size() >= 8)
            block.add(0x61, Block::Blob, asBytes(ids));
    }
    if (!addPageParams(block, hasJobId, secondLink))
        return false;

    ProxyUserInfo& info = ProxyUserInfo::shared();
    const QString domain = info.domainInfo(hostForUserInfo(request.url(), m_frame.data()));
    if (!domain.isEmpty())
        block.add(0xB4, Block::Text, asBytes(domain.toUtf8()));
    if (!info.globalInfo().isEmpty())
        block.add(0xB5, Block::Text, asBytes(info.globalInfo().toUtf8()));

    QByteArray serialized;
    // A value the block cannot hold fails the load rather than corrupt it.
    if (!block.serialize(serialized))
        return false;
    // From here on the request is overwritten; what the block needs from it, isAjaxRequest and
    // Referer included, has to be read above.
    request.setHttpBody(serialized);
    request.setUrl(QUrl(QStringLiteral("http://") + ProxyState::proxyAddress() + QStringLiteral("/?vqid=") + block.sn()));
    for (const char* name : {"Accept", "Accept-Encoding", "isAjaxRequest"}) {
        if (request.hasHttpHeaderField(QLatin1String(name)))
            request.removeHttpHeaderField(QLatin1String(name));
    }
    request.removeHttpHeaderField(QStringLiteral("Accept-Language"));
    request.removeHttpHeaderField(QStringLiteral("Content-Length"));
    request.setHttpMethod(QStringLiteral("POST"));
    request.setHttpHeaderField(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
    // The proxy's answer is its own stream: no disk cache stands for it.
    request.setCachePolicy(ResourceRequest::ReloadIgnoringCacheData);
    return true;
}

// Adds the state of the issuing page. True means the build can go on, also when there is no frame,
// page info or scripted action to tell of; false comes only from a failed form collection.
bool VqproxyJob::addPageParams(ProxyParamBlock& block, bool hasJobId, bool secondLink)
{
    using Block = ProxyParamBlock;
    QWebFrame* frame = m_frame.data();
    if (!frame || !frame->page())
        return true;
    // The hidden read-ahead page speaks for the page the user sees.
    if (CWebView* window = CWebView::windowForPage(frame->page());
        window && window->page() && window->companionPage() == frame->page())
        frame = window->page()->mainFrame();
    const FrameRecord* record = FrameRecords::instance().current(frame);
    block.setBit(0x05, Block::Byte, 0, true);
    block.add(0x44, Block::Int, QString::number(pageIdentity(frame->page())));
    block.add(0xAA, Block::Text, QString::fromLatin1(frame->url().toEncoded()));
    const QString dataMode = record ? record->dataMode : QString();
    // Without a record the data mode is empty, which sets the bit too.
    block.setBit(0xD7, Block::Byte, 0, dataMode != QLatin1String("0"));
    block.setBit(0xD7, Block::Byte, 1, true); // view mode is never 2 here
    const QString pageInfo = record ? record->pageInfo : QString();
    if (pageInfo.isEmpty())
        return true;
    block.add(0xB3, Block::Text, pageInfo);

    ScriptActionState* action = ScriptActionState::of(frame);
    const bool scripted = action && action->flag;
    // The flag is used up by a request without a job id or by the second link. A first link with a
    // job id leaves it on, so the second link still sees the action.
    if (action && (!hasJobId || secondLink))
        action->flag = false;
    if (!scripted)
        return true;
    // The proxy repeats the page's action: the target is not sent.
    block.add(0xA5, Block::Text, QString());
    if (dataMode != QLatin1String("0"))
        return true;
    // The first link collects the form state; the second reuses what this job holds and goes on
    // without it when there is none.
    if (!secondLink) {
        if (!m_formState)
            m_formState = std::make_unique<PageFormState>(m_uploadRef);
        if (!m_formState->collect(frame, { action->element, action->eventType }))
            return false;
    }
    if (!m_formState)
        return true;
    if (!m_formState->pageInfo().isEmpty())
        block.add(0xB3, Block::Text, m_formState->pageInfo());
    // QMap runs in key order, so the same controls give the same order of pairs.
    const QMap<QString, QString>& controls = m_formState->controls();
    for (auto it = controls.constBegin(); it != controls.constEnd(); ++it)
        block.appendPair(0x14, Block::Pairs, it.key(), asBytes(it.value().toUtf8()));
    const QMap<QString, QString>& actions = m_formState->clientActions();
    for (auto it = actions.constBegin(); it != actions.constEnd(); ++it)
        block.appendPair(0x15, Block::Pairs, it.key(), it.value());
    return true;
}
