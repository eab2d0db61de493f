#pragma once
#include <QString>

// What the menus call on the tab view that showed them.

// The link and image sheet's actions. A null address stands for "none".
class VqContextMenuActions {
public:
    virtual ~VqContextMenuActions() = default;
    virtual void openUrlInBackgroundWindow(const QString& url) = 0;
    virtual void openUrlInNewWindow(const QString& url) = 0;
    virtual void onContextMenuViewImage() = 0;
    virtual void onContextMenuSaveImage() = 0;
    virtual void onContextMenuViewProperty() = 0;
    virtual void onContextMenuEditNavi(const QString& editType, const QString& title, const QString& url, int pos) = 0;
};

// The copy and search bubble's buttons: 100 search, 101 copy.
class FreelyCopyMenuDelegate {
public:
    virtual ~FreelyCopyMenuDelegate() = default;
    virtual void onFreeCopyMenuClicked(int tag) = 0;
};

// The image viewer's save button.
class ImageViewerDelegate {
public:
    virtual ~ImageViewerDelegate() = default;
    virtual void imageViewerSaveImage() = 0;
};
