/*
 * Turns the engine's context menu items into an action sheet and a tapped button into one delegate
 * call. On showing, an item's tag leads to an action and that to a title; on a tap, the title is
 * looked up in the same table to find the action again. Addresses and slot data are stored when
 * the menu is shown and read when a button is tapped, so they must stay in place between the two.
 * Any earlier menu is cleared before a new one is built.
 */
#include "browser/menus/VqContextMenuController.h"

#include <QCoreApplication>

namespace {

// A new action needs a row in kRows, a tag in titleForTag and a case in the click handler; without
// a row its title is empty and it gets no button.
enum class Action { Background, NewWindow, ViewImage, SaveImage, ViewProperty, Lock, Unlock, Edit, Delete, FreeCopy, SelectField, Paste };

// The title is both the button's label and the key that finds the action after a tap, so no two
// rows may share one: the first match wins.
struct Row {
    Action action;
    const char16_t* title;
};

// In the order a tapped title is compared.
constexpr Row kRows[] = {
    { Action::Background, u"后台打开" },
    { Action::NewWindow, u"新窗口打开" },
    { Action::ViewImage, u"查看原图" },
    { Action::SaveImage, u"保存到相册" },
    { Action::ViewProperty, u"查看属性" },
    { Action::Lock, u"固定" },
    { Action::Unlock, u"解除固定" },
    { Action::Edit, u"编辑" },
    { Action::Delete, u"删除" },
    // Items the engine runs itself: the shell only hands their tag back.
    { Action::FreeCopy, u"自由复制" },
    { Action::SelectField, u"选择文字" },
    { Action::Paste, u"粘贴" },
};

// The engine's tag of an action the engine runs; 0 for the shell's own.
int engineTagOf(Action action)
{
    // These tags must agree with the ones titleForTag maps to the same actions, so that the engine
    // gets back the tag it sent: 100 becomes Paste and returns as 100.
    switch (action) {
    case Action::FreeCopy:
        return 101;
    case Action::SelectField:
        return 225;
    case Action::Paste:
        return 100;
    default:
        return 0;
    }
}

QString titleOf(Action action)
{
    for (const Row& row : kRows) {
        if (row.action == action)
            return QString::fromUtf16(row.title);
    }
    return {};
}

// The item's address; an item without strings leaves the old one.
void takeAddress(const ContextMenuItemCopy& item, QString& address)
{
    if (item.data.empty())
        return;
    // Only the first string is used. A null one is stored as empty, because null is kept to mean
    // that no item brought an address.
    address = item.data.front().isNull() ? QLatin1String("") : item.data.front();
}

} // namespace

VqContextMenuController& VqContextMenuController::sharedController()
{
    // Made on the first call and held by a plain pointer, so no destructor runs for it at program
    // exit.
    static VqContextMenuController* shared = new VqContextMenuController;
    return *shared;
}

VqContextMenuController::~VqContextMenuController()
{
    clear();
}

QString VqContextMenuController::titleForTag(int tag)
{
    switch (tag) {
    // Both tags give the same button, and showContextMenuAtPoint takes the link's address from
    // either.
    case 1:
    case 227:
        return titleOf(Action::Background);
    case 218:
        return titleOf(Action::NewWindow);
    case 211:
        return titleOf(Action::ViewImage);
    case 209:
        return titleOf(Action::SaveImage);
    case 204:
        return titleOf(Action::ViewProperty);
    case 228:
        return titleOf(Action::Lock);
    case 229:
        return titleOf(Action::Unlock);
    case 232:
        return titleOf(Action::Edit);
    case 233:
        return titleOf(Action::Delete);
    case 101:
        return titleOf(Action::FreeCopy);
    case 225:
        return titleOf(Action::SelectField);
    case 100:
        return titleOf(Action::Paste);
    default:
        return {};
    }
}

QString VqContextMenuController::truncateLongUrl(const QString& url)
{
    if (url.size() <= 58)
        return url;
    // The result is 37 + 3 + 19 = 59 characters, whatever the length beyond 58. Both parts go into
    // one arg() call, which replaces in a single pass: with two calls, an escape such as %2F in
    // the first part would be taken for the second placeholder.
    return QStringLiteral("%1...%2").arg(url.left(37), url.right(19));
}

void VqContextMenuController::showContextMenuAtPoint(ui::Point point, const ContextMenuRecord& data, ui::View* view, bool isHomePage)
{
    // This also empties the addresses, so a menu without a link cannot inherit the previous one's.
    clear();
    m_menu = platform::makeRef<ui::ActionSheet>();
    m_menu->setDelegate(this);
    m_slot = data.naviSlot;
    m_slotTitle = data.naviTitle.isNull() ? QLatin1String("") : data.naviTitle;
    m_slotUrl = data.naviUrl.isNull() ? QLatin1String("") : data.naviUrl;
    for (const ContextMenuItemCopy& item : data.items) {
        const QString title = titleForTag(item.tag);
        // Tags without a title are left out, so button indexes may differ from item indexes.
        if (title.isEmpty())
            continue;
        m_menu->addButtonWithTitle(title);
        if (item.tag == 1 || item.tag == 227)
            takeAddress(item, m_linkUrl);
        else if (item.tag == 209)
            takeAddress(item, m_imageUrl);
    }
    if (!isHomePage) {
        // The link's address is preferred to the image's as the sheet's title.
        if (!m_linkUrl.isNull())
            m_menu->setTitle(truncateLongUrl(m_linkUrl));
        else if (!m_imageUrl.isNull())
            m_menu->setTitle(truncateLongUrl(m_imageUrl));
    }
    // A 32 by 32 square centred on the press: a point at (100, 200) gives a rect from (84, 184).
    m_menu->showFromRect(ui::Rect(point.x() - 16, point.y() - 16, 32, 32), view, true);
}

void VqContextMenuController::dismissContextMenu()
{
    if (m_menu && m_menu->isVisible())
        m_menu->dismissWithClickedButtonIndex(-1, true);
    // Clears again whether or not the sheet answered the dismissal with -1; a second clear changes
    // nothing.
    clear();
}

void VqContextMenuController::clear()
{
    if (m_menu) {
        // A sheet still up when a new menu comes is taken away unannounced:
        // it must not answer for the new menu.
        platform::RefPtr<ui::ActionSheet> old = std::move(m_menu);
        old->setDelegate(nullptr);
        if (old->isVisible())
            old->dismissWithClickedButtonIndex(-1, false);
    }
    // The slot fields are not reset here; the next menu overwrites them.
    m_imageUrl = QString();
    m_linkUrl = QString();
}

void VqContextMenuController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index)
{
    if (index == -1) {
        // The sheet is already on its way out.
        sheet.setDelegate(nullptr);
        // With m_menu already null, clear() skips its own dismissal and only drops the addresses.
        m_menu = nullptr;
        clear();
        return;
    }
    if (!m_delegate)
        return;
    // The lookup goes by title because the index counts buttons, not the engine's items.
    const QString title = sheet.buttonTitleAtIndex(index);
    const Row* chosen = nullptr;
    for (const Row& row : kRows) {
        if (title == QString::fromUtf16(row.title)) {
            chosen = &row;
            break;
        }
    }
    if (!chosen)
        return;
    switch (chosen->action) {
    case Action::Background:
        m_delegate->openUrlInBackgroundWindow(m_linkUrl);
        break;
    case Action::NewWindow:
        m_delegate->openUrlInNewWindow(m_linkUrl);
        break;
    case Action::ViewImage:
        // The image calls carry no address; linkUrl() and imageUrl() keep theirs after a tap until
        // the menu is cleared.
        m_delegate->onContextMenuViewImage();
        break;
    case Action::SaveImage:
        m_delegate->onContextMenuSaveImage();
        break;
    case Action::ViewProperty:
        m_delegate->onContextMenuViewProperty();
        break;
    case Action::Lock:
        m_delegate->onContextMenuEditNavi(QStringLiteral("lock_navi"), QString(), QString(), m_slot);
        break;
    case Action::Unlock:
        m_delegate->onContextMenuEditNavi(QStringLiteral("unlock_navi"), QString(), QString(), m_slot);
        break;
    case Action::Edit:
        m_delegate->onContextMenuEditNavi(QStringLiteral("edit_navi_from_icon"), m_slotTitle, m_slotUrl, m_slot);
        break;
    case Action::Delete:
        // Deleting passes empty strings that are not null, while locking and unlocking pass null
        // ones; only editing sends the slot's title and address.
        m_delegate->onContextMenuEditNavi(QStringLiteral("del_navi_from_icon"), QLatin1String(""), QLatin1String(""), m_slot);
        break;
    case Action::FreeCopy:
    case Action::SelectField:
    case Action::Paste:
        m_delegate->onContextMenuEngineItem(engineTagOf(chosen->action));
        break;
    }
}
