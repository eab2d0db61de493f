/*
 * Sets up a window with the real panel controllers on top of the page tests' fixture and offers
 * helpers that act as a user would. The helpers that send, tap and type end by letting time pass,
 * draining pending work and laying out the window, so a test can check the result straight after
 * the call. The agent, the root controller and the driver are linked by plain pointers or
 * references, which is why TearDown has a fixed order.
 */
#pragma once
#include "tests/browser/pages/PageTestSupport.h"

#include "browserdata/agents/BookmarkAgent.h"
#include "browserdata/agents/HistoryAgent.h"
#include "browserdata/bookmarks/BookmarkManager.h"
#include "browserdata/panels/PanelControllers.h"
#include "browser/startup/RootViewController.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/resources/ResourceConfig.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/controls/NavigationController.h"
#include "platform/ui/controls/TableView.h"
#include "tests/support/FileBytes.h"

// gtest shows texts as text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace paneltest {

inline QString s(const char* text) { return QString::fromUtf8(text); }

// The page tests' window, bus and page manager with the real panel
// controllers, a bookmark manager of the test's own in the data root, a
// toolbar button to anchor the popovers and the input driver.
class PanelTest : public pagetest::PageFixture<::testing::Test> {
protected:
    void SetUp() override
    {
        // The names go in before the base SetUp runs; a derived fixture adds its own before
        // calling this one.
        realControllers << s("BookmarkHistory") << s("Setting");
        registerPanelControllers();
        pagetest::PageFixture<::testing::Test>::SetUp();
        ASSERT_TRUE(ResourceConfig::instance().load(QString::fromStdString(testsupport::fixturePath("browserdata/res.ini"))));
        createDirectory(configurationDirectory());
        m_bookmarks = std::make_unique<BookmarkManager>(configurationDirectory() + s("bookmarks.ini"), QString());
        BookmarkAgent::setBookmarkManager(m_bookmarks.get());
        anchor = platform::makeRef<ui::Button>(ui::ButtonType::Custom);
        anchor->setFrame(ui::Rect(700, 10, 44, 44)); // on the top toolbar
        anchor->addAction(ui::ControlEventTouchUpInside, [this](ui::Control&, ui::Event*) { ++anchorTaps; });
        rootView->addSubview(anchor);
        root = platform::makeRef<ui::ViewController>();
        root->setView(rootView);
        setRootViewController(root.get());
        driver = std::make_unique<ui::InputDriver>(*window);
        // Opening the home page causes activity of its own. It is drained and the records are
        // cleared, so a test sees only what it caused itself.
        pages().openHomePage();
        drain();
        log.clear();
        messages.clear();
        loads.clear();
    }
    void TearDown() override
    {
        // The driver goes first, as it was built on the window. The root controller is unset
        // before it is released, and the agent's pointer is cleared after the bus has stopped but
        // before the manager is destroyed.
        driver.reset();
        setRootViewController(nullptr);
        stopBus();
        root = nullptr;
        anchor = nullptr;
        BookmarkAgent::setBookmarkManager(nullptr);
        m_bookmarks.reset();
        pagetest::PageFixture<::testing::Test>::TearDown();
    }
    BookmarkManager& bookmarks() { return *m_bookmarks; }
    void send(const char* command, const char* target, std::initializer_list<std::pair<QString, std::any>> args = {})
    {
        auto message = CommandMessage::make(s(command));
        for (const auto& [key, value] : args)
            message->set(key, value);
        bus->handleMessage(message, s(target));
        settle();
    }
    // Time passes and the window is laid out, as before a frame is drawn.
    void settle(double seconds = 0.5)
    {
        // Waiting comes first, so that work falling due in that time is drained and the view
        // changes it makes are part of the layout.
        driver->wait(seconds);
        drain();
        window->layoutIfNeeded();
    }
    void tapView(ui::View* view)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(view);
        ASSERT_TRUE(view->window());
        window->layoutIfNeeded();
        driver->tap(view->convertPointToView(ui::rectCenter(view->bounds()), nullptr));
        settle();
    }
    void tapRow(ui::TableView* table, int section, int row)
    {
        ASSERT_TRUE(table);
        // The rect is in the table's own coordinates, so it stays right while the table scrolls.
        // The conversion to the window comes after scrolling and layout, when the row is where the
        // tap has to land.
        const ui::Rect rect = table->rectForRowAtIndexPath(ui::IndexPath { section, row });
        table->scrollRectToVisible(rect, false);
        window->layoutIfNeeded();
        driver->tap(table->convertPointToView(ui::rectCenter(rect), nullptr));
        settle();
    }
    // The text field's contents replaced by typing.
    void retype(ui::TextField* field, const QString& text)
    {
        ASSERT_TRUE(field);
        if (!field->isFirstResponder())
            tapView(field);
        // With the whole text selected, one Backspace clears it whatever its length.
        field->setSelectedRange(ui::TextRange { 0, int(field->text().size()) });
        if (!field->text().isEmpty())
            driver->pressKey(ui::Key::Backspace);
        if (!text.isEmpty())
            driver->typeText(text);
        settle(0.1);
    }
    void addBookmark(const char* title, const char* url, const char* folder = nullptr)
    {
        auto item = BookmarkEntry::bookmarkWithURL(s(url), s(title), nullptr);
        ASSERT_TRUE(BookmarkAgent::standardBookmarkAgent()->addBookmark(*item, folder ? s(folder) : QString()));
    }

    static bool sameImage(const platform::RefPtr<ui::Image>& a, const char* name)
    {
        auto b = ui::Image::imageNamed(s(name));
        // Compares the image contents, not the objects; an image missing on either side gives
        // false.
        return a && b && a->qimage() == b->qimage();
    }

    platform::RefPtr<ui::Button> anchor;
    platform::RefPtr<ui::ViewController> root;
    std::unique_ptr<ui::InputDriver> driver;
    int anchorTaps = 0;

private:
    // Owned here, while BookmarkAgent is handed a plain pointer.
    std::unique_ptr<BookmarkManager> m_bookmarks;
};

} // namespace paneltest
