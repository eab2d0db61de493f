/*
 * Forwards clearing calls to VqWebView's static functions, and deletes the home page file itself.
 */
#include "browserdata/settings/IUserDataCleaner.h"

#include "foundation/files/AppFolders.h"
#include "webview/view/VqWebView.h"

#include <QFile>
#include <QFileInfo>

void VqWebViewDataCleaner::cleanUserData(int kinds)
{
    VqWebView::cleanUserDataOfAll(kinds);
}

void VqWebViewDataCleaner::cleanMyNavi()
{
    VqWebView::cleanMyNavi();
}

void VqWebViewDataCleaner::cleanHomePage()
{
    // The path is joined without a separator, so dataRootPath() has to end in one. A missing file
    // is simply skipped.
    const QString path = dataRootPath() + QStringLiteral("Brisenda/usdata2/lp_navi");
    if (QFileInfo(path).isFile())
        QFile::remove(path);
}
