#pragma once
#include "platform/core/RefPtr.h"

#include <QString>
#include <memory>

namespace ui { class AlertView; class View; }

// One installation of a downloaded application package: a dimmed blocking
// view over the caller, a fresh side copy installed on a worker thread, then
// an alert with the outcome. The object ends itself when done.
class VqInstall : public std::enable_shared_from_this<VqInstall> {
public:
    // parent null: the shell's root view. From the main thread the work runs
    // on a new thread; from any other it runs there and returns when done.
    static void install(const QString& path, ui::View* parent);
    // "<path without .ipa>_temp.ipa" copied afresh; the path itself when it
    // holds no ".ipa"; empty when the package is missing or the copy failed.
    static QString copyInstallFile(const QString& path);

    // The alert of the last finished installation (tests).
    static ui::AlertView* lastAlert();

    VqInstall() = default;
    ~VqInstall();

private:
    void createBlockView(ui::View* parent);
    void threadProcessFun(const QString& path);
    void finished(bool success);
    void exit(bool success);

    QString m_filePath;
    platform::RefPtr<ui::View> m_blockView;
    std::shared_ptr<VqInstall> m_self;
};
