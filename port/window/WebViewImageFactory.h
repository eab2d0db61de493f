#pragma once
#include <memory>

class CWebView;
class IPageWaitingAnimation;
class WebViewImage;

// Makes the picture image and the waiting animation of each engine window.
// The web view shell registers its factory at start-up (before the engine
// starts); tests register fakes. Without a factory a window has neither, and
// every operation that would use them does nothing.
class IWebViewImageFactory {
public:
    virtual ~IWebViewImageFactory() = default;
    virtual std::unique_ptr<WebViewImage> createPictureImage(CWebView& window) = 0;
    virtual std::unique_ptr<IPageWaitingAnimation> createWaitingAnimation(CWebView& window) = 0;
};

class WebViewImageFactory {
public:
    // Not owned; null removes it. Answers the one it replaced.
    static IWebViewImageFactory* setFactory(IWebViewImageFactory* factory);
    static IWebViewImageFactory* factory();
};
