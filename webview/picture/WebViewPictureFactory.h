#pragma once
#include "port/window/WebViewImageFactory.h"

// The web view shell's picture image and waiting animation for every engine
// window (WebViewPictureImage, PageWaitingAnimer).
class WebViewPictureFactory : public IWebViewImageFactory {
public:
    std::unique_ptr<WebViewImage> createPictureImage(IPictureImageOwner& window) override;
    std::unique_ptr<IPageWaitingAnimation> createWaitingAnimation(IPictureImageOwner& window) override;

    // Registers the process's one factory with the port, and engine command 3
    // (the picture command) (start-up, before the engine starts).
    static void registerWithPort();
};
