#pragma once
#include <QString>

// The download screen, as the download agent sees it. Action types: 0 confirm
// a new download, 2 confirm a clash, 3 finished, 4 start refused, 5 stop
// refused, 6 put into the list, 8 failure (the text, not a name), 9 failed.
class DownloadAgentDelegate {
public:
    virtual ~DownloadAgentDelegate() = default;
    virtual void upgradePackageDownloaded(const QString& name) = 0;
    virtual void showPromptForActionType(int type, const QString& fileName) = 0;
    virtual void askForActionType(int type, const QString& fileName) = 0;
    virtual void refreshAtIndex(int row) = 0;
    virtual void refresh() = 0;
};
