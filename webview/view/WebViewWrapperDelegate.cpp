#include "webview/view/WebViewWrapperDelegate.h"

#include "foundation/thread/ShellCommand.h"
#include "port/window/WindowCommands.h"

// Until the tab's dialogs show one, a script dialog is answered at once as
// cancelled, so the page's script does not wait forever.
void WebViewWrapperDelegate::showModalMessageBox(const QString&, int, MainCommand* command)
{
    if (!command || !command->mainThreadCmd())
        return;
    if (auto* dialog = command->mainThreadCmd()->payloadAs<DialogRecord>(); dialog && dialog->result)
        dialog->result->accepted = 0;
}
