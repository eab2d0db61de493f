#pragma once
#include "foundation/languages/LanguageImpl.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/GestureDispatcher.h"

#include <gtest/gtest.h>

#include <QImage>
#include <memory>

// A key window over the test clock with the input driver, and the bundle's
// theme images where the menus look for them.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The engine thread owns the process's application: fonts.
        WebCoreWorkerThread::globalWebCoreThread();
        platform::Clock::useTestClock();
        setBundlePath(QStringLiteral(BRISENDA_SOURCE_DIR));
        ui::GestureDispatcher::install();
        window = platform::makeRef<ui::Window>(ui::Rect(0, 0, 768, 1024));
        window->makeKeyAndVisible();
        root = platform::makeRef<ui::View>(ui::Rect(0, 0, 768, 1024));
        window->addSubview(root);
        driver = std::make_unique<ui::InputDriver>(*window);
    }
    void TearDown() override
    {
        driver->wait(1);
        driver.reset();
        root = nullptr;
        window = nullptr;
        setBundlePath(QString());
        platform::Clock::useRealClock();
    }
    // The middle of a view, in window coordinates.
    static ui::Point middleOf(const ui::View& view) { return view.convertPointToView(view.bounds().center(), nullptr); }
    void tapOn(const ui::View& view)
    {
        driver->tap(middleOf(view));
        driver->wait(0.5);
    }
    QImage screen() { return ui::Compositor::compose(*window); }

    platform::RefPtr<ui::Window> window;
    platform::RefPtr<ui::View> root;
    std::unique_ptr<ui::InputDriver> driver;
};
