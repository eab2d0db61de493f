/*
 * Keeps one heap-allocated AdList per key and hands out plain pointers, which stay valid until
 * that key's list is replaced or removed. A list comes from a stored resource when its key is
 * first registered, or from a message passed in, which replaces what was there. The manager also
 * moves the lists that do not rotate by themselves when a navigation tab is shown, and builds the
 * request address for ad frames.
 */
#include "features/ads/AdManager.h"

#include "features/appcenter/AppCenterItem.h"
#include "features/localpages/LocalPageStore.h"
#include "features/serverdata/ServerDataValues.h"
#include "net/params/VqPageBusinessManager.h"
#include "platform/core/ThreadChecks.h"
#include "services/envelope/MessagePacker.h"
#include "services/proto/ResourceMessages.h"
#include "services/usdata/UsDataModel.h"
#include <QRandomGenerator>
#include <QUrl>

AdManager& AdManager::instance()
{
    platform::assertEngineThread();
    static AdManager* manager = new AdManager;
    return *manager;
}

AdManager::AdManager() = default;

AdManager::~AdManager()
{
    qDeleteAll(m_lists);
}

double AdManager::random() const
{
    return m_random ? m_random() : QRandomGenerator::global()->generateDouble();
}

void AdManager::registerSlot(const QString& key, bool rotating)
{
    if (AdList* list = m_lists.value(key)) {
        list->setRotating(rotating);
        // The step starts at 1; the first repeated registration without rotation raises it to 2,
        // where it stays.
        if (!rotating)
            list->setStep(std::min(2, list->step() + 1));
        return;
    }
    // When the resource cannot be loaded the message is null and an empty list is inserted all the
    // same, so later registrations find it and do not read the file again.
    const std::unique_ptr<sl> message = loadAdMessage(key);
    m_lists.insert(key, new AdList(key, message.get(), rotating, random()));
}

void AdManager::setAdMessage(const QString& key, const sl& message)
{
    bool rotating = false;
    // Only the rotation flag carries over. The step is back at 1 and the new list has no slots:
    // each slot controller joins it at its next paint or click.
    if (AdList* old = m_lists.take(key)) {
        rotating = old->isRotating();
        delete old;
    }
    m_lists.insert(key, new AdList(key, &message, rotating, random()));
}

void AdManager::removeAd(const QString& key)
{
    delete m_lists.take(key);
}

AdList* AdManager::adItem(const QString& key) const
{
    return m_lists.value(key);
}

const AdEntry* AdManager::adDataFor(const QString& key, const IAdSlot* slot) const
{
    AdList* list = m_lists.value(key);
    return list ? list->dataFor(slot) : nullptr;
}

void AdManager::onNaviTabShown()
{
    for (AdList* list : std::as_const(m_lists)) {
        if (!list->isRotating())
            list->advance(false);
    }
}

std::unique_ptr<sl> AdManager::loadAdMessage(const QString& key) const
{
    const QString folder = m_folder.isEmpty() ? UsDataModel::usdataDirectory() : m_folder;
    QByteArray bytes;
    // The key becomes part of a path, so one with a separator, ".." or a control character is
    // refused before anything is read. The folder is put in front as it is and has to end with its
    // own separator.
    if (bareFileName(key).isEmpty() || !LocalPageStore::loadResourceFile(folder + key, bytes))
        return nullptr;
    std::unique_ptr<Message> message = MessagePacker::createMessageForResourceType(12, bytes.constData(), bytes.size());
    // Ownership is released only after the type has been checked; a message of another type stays
    // with the unique_ptr and is freed on return.
    if (!dynamic_cast<sl*>(message.get()))
        return nullptr;
    return std::unique_ptr<sl>(static_cast<sl*>(message.release()));
}

// A version of "1&x=2" goes in as "1%26x%3D2" and so remains one value. Without a server prefix
// the result is an empty string. Parameter expansion comes last and sees the whole address.
QString AdManager::buildAdRequestUrl(const QString& version, const QString& adId) const
{
    const QString prefix = ServerDataValues::adServerPrefix();
    if (prefix.isEmpty())
        return QString();
    // The page's text must not add parameters to a request that carries the
    // client's own.
    const QString address = prefix + QStringLiteral("&v=") + QString::fromLatin1(QUrl::toPercentEncoding(version))
        + QStringLiteral("&poid=") + QString::fromLatin1(QUrl::toPercentEncoding(adId))
        + QStringLiteral("&charset=utf8&format=html&target=top");
    return VqPageBusinessManager::instance().expandVqParamStr(address);
}
