#include "webview/picture/WebViewPictureFactory.h"

#include "port/window/CWebView.h"
#include "port/window/PortEngineCommands.h"

#include "webview/picture/PageWaitingAnimer.h"
#include "webview/picture/WebViewPictureImage.h"

std::unique_ptr<WebViewImage> WebViewPictureFactory::createPictureImage(IPictureImageOwner& window)
{
    return std::make_unique<WebViewPictureImage>(&window);
}

std::unique_ptr<IPageWaitingAnimation> WebViewPictureFactory::createWaitingAnimation(IPictureImageOwner& window)
{
    return std::make_unique<PageWaitingAnimer>(&window);
}

namespace {

// Engine command 3: the window's picture command, which lets the picture
// image's graphics context go (made again on next use).
int runPictureCommand(EngineCommand& command)
{
    if (WebViewImage* image = command.window->pictureImage())
        image->releaseContext();
    return 1;
}

const EngineCommandEntry pictureCommandEntry { "handlePictureCommand", true, false, PayloadRule::Value, runPictureCommand, nullptr };

} // namespace

void WebViewPictureFactory::registerWithPort()
{
    static WebViewPictureFactory* factory = new WebViewPictureFactory; // used by every window to the end
    WebViewImageFactory::setFactory(factory);
    registerPortCommand(3, &pictureCommandEntry);
}
