/*
 * Runs one package installation across two threads. install() puts up the blocking view and starts
 * threadProcessFun, which copies and installs the package away from the views. The outcome is
 * posted to the main loop, where finished() waits briefly and exit() shows the alert, removes the
 * view and releases the object. The object owns itself in between, so callers keep nothing.
 */
#include "downloads/ui/VqInstall.h"

#include "downloads/ui/IPackageInstaller.h"
#include "foundation/bus/GlobalController.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/languages/LanguageImpl.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ThreadUtil.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/AlertView.h"

#include <QFileInfo>
#include <future>
#include <thread>

namespace {
// Holds the last alert for the life of the process. exit() writes it on the main thread, with no
// lock.
platform::RefPtr<ui::AlertView>& lastAlertSlot()
{
    static platform::RefPtr<ui::AlertView> alert;
    return alert;
}
} // namespace

ui::AlertView* VqInstall::lastAlert() { return lastAlertSlot().get(); }

VqInstall::~VqInstall() = default;

void VqInstall::install(const QString& path, ui::View* parent)
{
    auto installer = std::make_shared<VqInstall>();
    // A deliberate ownership cycle: every path has to reach exit(), or the object is never freed.
    installer->m_self = installer; // held until exit()
    installer->m_filePath = path;
    if (platform::isMainThread()) {
        installer->createBlockView(parent);
        // Detached, so nobody joins it; the captured pointer keeps the object alive and the result
        // comes back through the main loop.
        std::thread([installer, path] { installer->threadProcessFun(path); }).detach();
        return;
    }
    // Views belong to the main thread: the blocking view is built there.
    platform::RefPtr<ui::View> keep(parent);
    // Posted before the work starts, so it is queued ahead of the outcome and the view exists when
    // exit() removes it. The parent is held because the caller may drop it meanwhile.
    platform::RunLoop::main().post([installer, keep] { installer->createBlockView(keep.get()); });
    installer->threadProcessFun(path);
}

QString VqInstall::copyInstallFile(const QString& path)
{
    if (!isExistingFile(path))
        return QString();
    QString copy = path;
    // Finds the first match, case-sensitively: "/d/a.ipa" is copied to "/d/a_temp.ipa", while
    // "/d/a.IPA" does not match and is installed from where it is.
    const int at = path.indexOf(QLatin1String(".ipa"));
    if (at < 0)
        return path;
    copy.insert(at, QLatin1String("_temp"));
    // Always a fresh copy: an old side file may be stale or planted.
    if (fileExists(copy) && (!isExistingFile(copy) || !removeFile(copy)))
        return QString(); // a folder there is left alone
    return copyFile(path, copy) ? copy : QString();
}

void VqInstall::createBlockView(ui::View* parent)
{
    if (!parent) {
        if (GlobalController* global = GlobalController::instance())
            parent = global->theView();
    }
    // With no parent at all the view is still built, with empty bounds, but attached to nothing.
    const ui::Rect bounds = parent ? parent->bounds() : ui::Rect();
    const double w = bounds.width(), h = bounds.height();
    m_blockView = platform::makeRef<ui::View>(bounds);
    // Follows the parent's size, so the whole area stays covered after a rotation.
    m_blockView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_blockView->setBackgroundColor(ui::rgba(0, 0, 0, 0.5));
    auto label = platform::makeRef<ui::Label>();
    // In a parent of 320 by 480 the label is at y 190 and the spinner at x 140, y 290, on either
    // side of the middle.
    label->setFrame(ui::Rect(0, h / 2 - 50, w, 26));
    label->setText(LanguageImpl::localizedString(QStringLiteral("Installing")));
    label->setTextColor(ui::whiteColor());
    label->setBackgroundColor(ui::clearColor());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    m_blockView->addSubview(label);
    auto spinner = platform::makeRef<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::White);
    spinner->setFrame(ui::Rect(w / 2 - 20, h / 2 + 50, 40, 40));
    spinner->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin | ui::AutoresizingFlexibleTopMargin);
    spinner->startAnimating();
    m_blockView->addSubview(spinner);
    if (parent)
        parent->addSubview(m_blockView);
}

void VqInstall::threadProcessFun(const QString& path)
{
    // A copy that failed installs nothing.
    const QString copy = copyInstallFile(path);
    // An empty copy path stops the test before the installer is called. Only a return of 0 counts
    // as success.
    const bool success = !copy.isEmpty() && IPackageInstaller::current()->install(copy) == 0;
    auto self = shared_from_this();
    // Alerts and views are main-thread work, so only the flag crosses over, with a reference that
    // keeps the object alive.
    platform::RunLoop::main().post([self, success] { self->finished(success); });
}

void VqInstall::finished(bool success)
{
    auto self = shared_from_this();
    // exit() runs from a timer 0.1 seconds later; the captured pointer covers the wait.
    platform::RunLoop::main().addOneShot(0.1, [self, success] { self->exit(success); });
}

void VqInstall::exit(bool success)
{
    // Named after the package the user chose, not the "_temp" copy.
    const QString message = QFileInfo(m_filePath).fileName()
        + LanguageImpl::localizedString(success ? QStringLiteral("InstallOK") : QStringLiteral("InstallFail"));
    // No delegate, since this object is gone before the alert is answered.
    auto alert = platform::makeRef<ui::AlertView>(QString(), message, nullptr, LanguageImpl::localizedString(QStringLiteral("OK")));
    alert->show();
    lastAlertSlot() = alert;
    if (m_blockView)
        m_blockView->removeFromSuperview();
    m_blockView = nullptr;
    m_self.reset(); // the last hold: destroyed when this call returns
}
