#pragma once
#include <QString>
#include <memory>

#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace ui {

class NavigationController;
class NavigationItem;

// The tablet's numbering.
enum class ModalPresentationStyle { FullScreen = 0, PageSheet = 1, FormSheet = 2, CurrentContext = 3 };

// Owns one view, loaded on first use, with its life cycle, the rotation
// question and modal presentation. Main thread only.
class ViewController : public Responder {
public:
    ViewController();
    ~ViewController() override;

    // Loads the view when needed (loadView, then viewDidLoad).
    View* view();
    bool isViewLoaded() const { return bool(m_view); }
    void setView(RefPtr<View> view);

    // Default: a plain view with the screen's application frame.
    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void viewDidUnload() { }
    virtual void viewWillAppear(bool animated) { }
    virtual void viewDidAppear(bool animated) { }
    virtual void viewWillDisappear(bool animated) { }
    virtual void viewDidDisappear(bool animated) { }

    // Default: portrait only.
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation);
    virtual void willRotateToInterfaceOrientation(InterfaceOrientation orientation, double duration) { }
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation from) { }
    InterfaceOrientation interfaceOrientation() const;

    // Default: a loaded view outside any window is released (viewDidUnload follows).
    virtual void didReceiveMemoryWarning();

    // Modal presentation: the controller's view covers this controller's view
    // (added to its window at the application frame) until dismissed.
    void presentModalViewController(RefPtr<ViewController> controller, bool animated);
    void dismissModalViewControllerAnimated(bool animated);
    ViewController* modalViewController() const { return m_modal.get(); }
    // How this controller covers its presenter: the presenter's frame (full
    // screen), or a form sheet of FormSheetSize centred in the window.
    static constexpr Size FormSheetSize { 540, 620 };
    ModalPresentationStyle modalPresentationStyle() const { return m_presentationStyle; }
    void setModalPresentationStyle(ModalPresentationStyle style) { m_presentationStyle = style; }
    ViewController* parentViewController() const { return m_parent; }

    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }

    // The size a popover gives this controller's view; empty: the popover's own.
    Size contentSizeForViewInPopover() const { return m_popoverSize; }
    void setContentSizeForViewInPopover(Size size) { m_popoverSize = size; }

    // Set by the navigation controller whose stack holds this controller.
    NavigationController* navigationController() const { return m_navigationController; }
    void setNavigationController(NavigationController* controller) { m_navigationController = controller; }
    // Where the navigation classes keep this controller's bar contents
    // (navigationItemOf() makes them on first use).
    std::shared_ptr<NavigationItem>& navigationItemSlot() { return m_navigationItem; }

    Responder* nextResponder() const override;

private:
    RefPtr<View> m_view;
    RefPtr<ViewController> m_modal;
    ViewController* m_parent = nullptr;
    ModalPresentationStyle m_presentationStyle = ModalPresentationStyle::FullScreen;
    QString m_title;
    Size m_popoverSize;
    NavigationController* m_navigationController = nullptr;
    std::shared_ptr<NavigationItem> m_navigationItem;
};

} // namespace ui
