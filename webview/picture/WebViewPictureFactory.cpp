#include "webview/picture/WebViewPictureFactory.h"

#include "foundation/thread/EngineCommandIds.h"
#include "port/window/CWebView.h"
#include "port/window/PortEngineCommands.h"
#include "port/window/SkinImageCommands.h"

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

const EngineCommandEntry pictureCommandEntry { "handlePictureCommand", true, false, runPictureCommand };

// Engine command 98: the waiting animation's text, colour and font for every
// window (the image, size and flag have no use while the animation is not shown).
int runWaitingValues(EngineCommand& command)
{
    const auto& values = *command.payloadAs<WaitingAnimationValues>();
    PageWaitingAnimer::setDrawingSettings(values.text, QColor::fromRgb(values.colour & 0xffffffu), values.font);
    return 1;
}

const EngineCommandEntry waitingValuesEntry { "setWaitingAnimationValues", false, true, runWaitingValues };

} // namespace

void WebViewPictureFactory::registerWithPort()
{
    static WebViewPictureFactory* factory = new WebViewPictureFactory; // used by every window to the end
    WebViewImageFactory::setFactory(factory);
    registerPortCommand(ecmd::PictureCommand, &pictureCommandEntry);
    registerPortCommand(ecmd::SetWaitingAnimationValues, &waitingValuesEntry);
}
