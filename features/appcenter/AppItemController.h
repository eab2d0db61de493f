#pragma once
#include "features/elements/ElementController.h"
#include "foundation/thread/Timer.h"
#include "port/pagefeatures/IElementRequest.h"

class AppBoxController;
class AppCenterItem;
class CWebView;

// One app of the grid ("vqappitem"), or the add item (index -1): paints the
// app's icon and install state, opens the app on a click, and in manage
// mode asks the shell before it deletes the app. Engine thread.
class AppItemController final : public ElementController, public IElementRequest {
public:
    enum DisplayStatus { ListedApp = 0, AddedApp = 1, Installing = 2, Waiting = 3, Failed = 4, AddItem = 5 };

    AppItemController(ElementHost& host, const QWebElement& element);
    ~AppItemController() override;

    void bound() override;
    bool handleEvent(const ElementEvent& event) override;
    void attributeChanged(const QString& name) override;
    void layout(const ElementLayoutContext& context) override;
    bool paints() const override { return true; }
    void paint(QPainter& painter, const QSize& box) override;

    int index() const;
    int displayStatus() const;
    bool isRemovable() const;
    // The installing bar's step, 0..7.
    int animationFrame() const { return m_frame; }

    // The shell's answer to the deletion question (engine command 88).
    void answerElementRequest(int type, int value) override;

private:
    AppCenterItem* app() const;
    AppBoxController* box() const;
    CWebView* window() const;
    int unit(int length) const;
    void openUrl(const QString& address);
    bool inDeleteCorner(const ElementEvent& event) const;
    void onAnimationTimer(Timer<AppItemController>*);

    Timer<AppItemController> m_animationTimer;
    int m_frame = 0;
};
