#pragma once
#include "features/ads/AdList.h"
#include "hooks/elements/AdMarkers.h"
#include <QHash>
#include <functional>
#include <memory>

class sl;

// The advertisement lists of the own pages by key, and the address of the
// frames that ad markers of web pages become. Engine thread.
class AdManager final : public AdMarkers::IRequestBuilder {
public:
    static AdManager& instance();

    AdManager();
    ~AdManager() override;

    // Where a new list starts, in [0, 1) (random unless set).
    void setRandomSource(std::function<double()> source) { m_random = std::move(source); }
    // Where stored lists are read from (the user-data folder unless set).
    void setResourceFolder(const QString& folder) { m_folder = folder; }

    // A slot shows the key: a known list takes the rotation flag and moves
    // on one more per navigation-tab click (at most 2); an unknown one is
    // read from the key's stored resource.
    void registerSlot(const QString& key, bool rotating);
    void setAdMessage(const QString& key, const sl& message);
    void removeAd(const QString& key);
    AdList* adItem(const QString& key) const;
    const AdEntry* adDataFor(const QString& key, const IAdSlot* slot) const;
    void onNaviTabShown();
    std::unique_ptr<sl> loadAdMessage(const QString& key) const;

    // Set by an ad slot's click; a load that ends then records no visit.
    bool adClicked = false;

    QString buildAdRequestUrl(const QString& version, const QString& adId) const override;

private:
    double random() const;

    QHash<QString, AdList*> m_lists;
    std::function<double()> m_random;
    QString m_folder;
};
