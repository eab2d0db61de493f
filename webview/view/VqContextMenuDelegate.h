#pragma once
#include <QString>
#include <cstdint>

// What the link and image context menu asks of the tab that opened it. The tab
// view implements it; the menu keeps it unretained until its next show.
class VqContextMenuDelegate {
public:
    virtual ~VqContextMenuDelegate() = default;
    virtual void refreshMyNavi() = 0;
    virtual void clearAllMyNavi() = 0;
    virtual void removeMyNaviAt(int index) = 0;
    virtual void unlockMyNaviAt(int index) = 0;
    virtual void lockMyNaviAt(int index) = 0;
    virtual void updateMyNaviAt(int index, const QString& url, const QString& title, int8_t* result) = 0;
    virtual void addQuickVisitMyNaviAt(int index, const QString& url, const QString& title, bool replace, int8_t* result) = 0;
    virtual void onContextMenuEditNavi(const QString& editType, const QString& title, const QString& url, int pos) = 0;
    virtual void onContextMenuViewProperty() = 0;
    virtual void onContextMenuSaveImage() = 0;
    virtual void onContextMenuViewImage() = 0;
    virtual void openUrlInBackgroundWindow(const QString& url) = 0;
    virtual void openUrlInNewWindow(const QString& url) = 0;
    // An item whose whole action is the engine's (free copy, field selection, paste).
    virtual void onContextMenuEngineItem(int tag) { (void)tag; }
};
