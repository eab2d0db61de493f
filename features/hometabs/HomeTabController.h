#pragma once
#include "features/elements/ElementController.h"

// A tab of the home page ("vqtab"): "mynavi" the navigation page,
// "appcenter" the app center, "tarnis" the community page (ids compared
// ignoring case). A click records the page's tab and does the tab's work;
// the app-center and community tabs show their unread counts. Engine thread.
class HomeTabController final : public ElementController {
public:
    enum Kind { Other = 0, Navigation = 1, AppCenter = 2, Community = 3 };

    using ElementController::ElementController;

    int tabKind() const;
    bool handleEvent(const ElementEvent& event) override;
    bool paints() const override { return true; }
    void paint(QPainter& painter, const QSize& box) override;
    // The count the tab shows: empty below 1, "99+" from 100 on.
    QString countText() const;

private:
    bool openCommunityPage(const ElementEvent& event);
};
