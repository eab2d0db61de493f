/*
 * Connects the navigation page's two tags and the engine window's commands to the one MyNaviModel
 * instance. Commands arrive through an adapter that holds no state of its own and forwards to the
 * model. The model reports changes to repaintGrids, which walks the live element hosts and
 * rebuilds the grid of each page that has one.
 */
#include "features/mynavi/NavigationPage.h"
#include "features/ads/AdManager.h"
#include "features/mynavi/MyNaviModel.h"
#include "features/mynavi/NaviGridController.h"
#include "features/mynavi/NaviIconService.h"
#include "features/mynavi/NaviSlotController.h"

#include "features/elements/ElementHost.h"
#include "port/pagefeatures/INavigationPageModel.h"

namespace {

// The engine window's view of the model.
class NavigationPageModel : public INavigationPageModel {
public:
    void lock(int index) override { MyNaviModel::instance().lockItem(index); }
    void unlock(int index) override { MyNaviModel::instance().unlockItem(index); }
    int modify(int index, const QString& url, const QString& title) override { return MyNaviModel::instance().modifyItem(index, url, title); }
    void remove(int index) override { MyNaviModel::instance().removeItem(index); }
    int add(int index, const QString& url, const QString& title, bool replace) override
    {
        return MyNaviModel::instance().addItem(index, url, title, replace);
    }
    void clearHistory() override { MyNaviModel::instance().clearHistory(); }
    bool slotItem(int index, SlotItem& out) override
    {
        const MyNaviItem* item = MyNaviModel::instance().itemAt(index);
        // For an empty slot the caller's struct is left untouched, so its fields mean something
        // only after true.
        if (!item)
            return false;
        out.url = item->url;
        out.title = item->title;
        out.type = item->type;
        return true;
    }
    // Setter and getter share the model's lastClickedSlot, so the value also changes when other
    // code writes that field.
    void setCurrentSlot(int index) override { MyNaviModel::instance().lastClickedSlot = index; }
    int currentSlot() const override { return MyNaviModel::instance().lastClickedSlot; }
    void recordVisit(const QString& url, const QString& title) override
    {
        // An ad's own page is no visit of the user's.
        AdManager& ads = AdManager::instance();
        if (ads.adClicked) {
            // The mark is used up by the first visit reported after it was set; left standing, it
            // would keep every later visit out of the record.
            ads.adClicked = false;
            return;
        }
        MyNaviModel::instance().recordVisit(url, title);
    }
};

} // namespace

namespace NavigationPage {

void install()
{
    // A second call does nothing; otherwise it would register the tags again and create a second
    // model adapter and icon service.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    ElementHost::registerTag(QStringLiteral("vqmynavi"), [](ElementHost& host, const QWebElement& element) {
        return std::make_unique<NaviGridController>(host, element);
    });
    ElementHost::registerTag(QStringLiteral("vqnaviitem"), [](ElementHost& host, const QWebElement& element) {
        return std::make_unique<NaviSlotController>(host, element);
    });
    // Created once and never deleted, so the pointer handed to setModel stays valid until the
    // process ends.
    static NavigationPageModel* model = new NavigationPageModel;
    INavigationPageModel::setModel(model);
    MyNaviModel::instance().setChangeListener(repaintGrids);
    static NaviIconService* icons = new NaviIconService(MyNaviModel::instance().icons());
    icons->attach();
}

void repaintGrids()
{
    for (ElementHost* host : ElementHost::all()) {
        // Pages without an element of this id, or with another controller on it, give null and are
        // skipped.
        if (auto* grid = host->controllerById<NaviGridController>(QStringLiteral("vq_mynavi")))
            grid->rebuild(true);
    }
}

} // namespace NavigationPage
