#pragma once
#include "features/appcenter/IAppBoxView.h"
#include "features/elements/ElementController.h"
#include "foundation/thread/Timer.h"

// The app box ("vqappbox") of the app-center page: one app item per app of
// the model and the add item, rebuilt on the first engine turn after the
// model's changes. The page's script switches manage mode ("appBoxState")
// and moves apps ("from", then "to"). Engine thread.
class AppBoxController final : public ElementController, public IAppBoxView {
public:
    AppBoxController(ElementHost& host, const QWebElement& element);
    ~AppBoxController() override;

    void bound() override;
    void attributeChanged(const QString& name) override;

    // -1: the model's count.
    void rebuild(int count);
    int itemCount() const { return m_itemCount; }
    bool isManageMode() const;
    void leaveManageMode();
    // The markup of the items, in manage or normal form.
    static QString itemMarkup(int count, bool manage);

    // IAppBoxView
    void addItems(int n) override;
    void removeItems(int n, bool leaveManageMode) override;
    void scrollContainerToEnd() override;
    void repaintBox() override;
    void repaintView() override;
    void postAppCenterMessage(int code) override;
    void loadInFrame(const QString& address) override;

private:
    void onRebuildTimer(Timer<AppBoxController>*);
    QWebElement elementById(const QString& id) const;

    int m_itemCount = 0;
    int m_pendingDelta = 0;
    bool m_leaveManage = false;
    Timer<AppBoxController> m_rebuildTimer;
};
