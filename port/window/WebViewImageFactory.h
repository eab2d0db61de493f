#pragma once
#include <memory>

class IPageWaitingAnimation;
class IPictureImageOwner;
class WebViewImage;

// Makes the picture image and the waiting animation of each engine window,
// over the window as they see it (its IPictureImageOwner, which outlives them).
// The web view shell registers its factory at start-up (before the engine
// starts); tests register fakes. Without a factory a window has neither, and
// every operation that would use them does nothing.
class IWebViewImageFactory {
public:
    virtual ~IWebViewImageFactory() = default;
    virtual std::unique_ptr<WebViewImage> createPictureImage(IPictureImageOwner& window) = 0;
    virtual std::unique_ptr<IPageWaitingAnimation> createWaitingAnimation(IPictureImageOwner& window) = 0;
};

class WebViewImageFactory {
public:
    // Not owned; null removes it. Answers the one it replaced.
    static IWebViewImageFactory* setFactory(IWebViewImageFactory* factory);
    static IWebViewImageFactory* factory();
};
