/*
 * Keeps a controller and its view linked in both directions, loads the view the first time it is
 * asked for, and shows one modal controller at a time over it. Loading, replacing and dropping the
 * view all pass through setView, which keeps the view's back pointer in step. A dropped view is
 * built again by the next call to view().
 */
#include "platform/ui/ViewController.h"

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace ui {

ViewController::ViewController() = default;

ViewController::~ViewController()
{
    // The view may outlive the controller or already belong to another one, so the back pointer is
    // cleared only if it still names this controller.
    if (m_view && m_view->viewController() == this)
        m_view->setViewController(nullptr);
}

View* ViewController::view()
{
    if (!m_view) {
        // Kept alive while loading, unless not owned yet (called from a
        // constructor): a first reference would free it on the way out.
        RefPtr<ViewController> keep(refCount() > 0 ? this : nullptr);
        // An override must set the view before calling view(), which would otherwise start loading
        // again. If it sets none, a plain view is used.
        loadView();
        if (!m_view)
            setView(makeRef<View>(Screen::mainScreen().applicationFrame()));
        viewDidLoad();
    }
    return m_view.get();
}

void ViewController::setView(RefPtr<View> view)
{
    if (m_view && m_view->viewController() == this)
        m_view->setViewController(nullptr);
    m_view = std::move(view);
    if (m_view)
        m_view->setViewController(this);
}

void ViewController::loadView()
{
    setView(makeRef<View>(Screen::mainScreen().applicationFrame()));
}

bool ViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation)
{
    return orientation == InterfaceOrientation::Portrait;
}

InterfaceOrientation ViewController::interfaceOrientation() const
{
    return Application::shared().statusBarOrientation();
}

void ViewController::didReceiveMemoryWarning()
{
    if (m_view && !m_view->window()) {
        setView(nullptr);
        viewDidUnload();
    }
}

void ViewController::presentModalViewController(RefPtr<ViewController> controller, bool animated)
{
    if (!controller || m_modal)
        return;
    // Checked through isViewLoaded so that presenting does not load this controller's own view.
    // Without a window the modal is still recorded and told it appears, but its view is not
    // inserted.
    Window* window = isViewLoaded() ? m_view->window() : nullptr;
    m_modal = std::move(controller);
    m_modal->m_parent = this;
    // Loads the view if needed, so viewDidLoad comes before viewWillAppear.
    View* modalView = m_modal->view();
    m_modal->viewWillAppear(animated);
    if (window) {
        if (m_modal->m_presentationStyle == ModalPresentationStyle::FormSheet) {
            const Rect bounds = window->bounds();
            // In a 1024 by 768 window at the origin, the sheet lands at x 242, y 74.
            modalView->setFrame(Rect(bounds.x() + (bounds.width() - FormSheetSize.width()) / 2,
                                     bounds.y() + (bounds.height() - FormSheetSize.height()) / 2,
                                     FormSheetSize.width(), FormSheetSize.height()));
        } else {
            modalView->setFrame(m_view->frame());
        }
        if (m_view->superview())
            m_view->superview()->insertSubviewAbove(RefPtr<View>(modalView), m_view.get());
        else
            window->addSubview(RefPtr<View>(modalView));
    }
    m_modal->viewDidAppear(animated);
}

void ViewController::dismissModalViewControllerAnimated(bool animated)
{
    // Asked of the presented controller, the request goes to its presenter.
    if (!m_modal) {
        if (m_parent)
            m_parent->dismissModalViewControllerAnimated(animated);
        return;
    }
    // The local reference keeps the modal alive through its last callback, while
    // modalViewController() already returns null.
    RefPtr<ViewController> modal = std::move(m_modal);
    m_modal = nullptr;
    modal->viewWillDisappear(animated);
    if (modal->isViewLoaded())
        modal->view()->removeFromSuperview();
    modal->m_parent = nullptr;
    modal->viewDidDisappear(animated);
}

Responder* ViewController::nextResponder() const
{
    return m_view ? m_view->superview() : nullptr;
}

} // namespace ui
