#pragma once
#include <QString>

// The app box on screen, as the app center model tells it of changes. The
// box's page reaches the engine window (messages) and its frame (loads).
class IAppBoxView {
public:
    virtual ~IAppBoxView() = default;
    virtual void addItems(int n) = 0;
    virtual void removeItems(int n, bool leaveManageMode) = 0;
    virtual void scrollContainerToEnd() = 0;
    virtual void repaintBox() = 0;
    // The whole view of the box's page (the tabs show the counts).
    virtual void repaintView() = 0;
    // Window command 58 of the box page's engine window.
    virtual void postAppCenterMessage(int code) = 0;
    // Loads the address in the box's frame.
    virtual void loadInFrame(const QString& address) = 0;
};
