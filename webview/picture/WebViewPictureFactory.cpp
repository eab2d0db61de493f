#include "webview/picture/WebViewPictureFactory.h"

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

void WebViewPictureFactory::registerWithPort()
{
    static WebViewPictureFactory* factory = new WebViewPictureFactory; // used by every window to the end
    WebViewImageFactory::setFactory(factory);
}
