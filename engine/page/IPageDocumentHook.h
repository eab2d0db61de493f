#pragma once
#include <QUrl>
#include <functional>
#include <memory>

// A per-page observer of new main-frame documents, implemented by a higher
// part and installed through a factory (registered once at start-up, before
// any page exists). Engine thread only.
//
// A new document is the first main-frame urlChanged after a provisionalLoad:
// fragment moves and pushState move the address alone. document.open() on the
// same document is not seen.
class IPageDocumentHook {
public:
    // How the hook tells its page the document's safety level.
    using LevelSink = std::function<void(int level)>;
    using Factory = std::function<std::unique_ptr<IPageDocumentHook>(LevelSink sink)>;

    virtual ~IPageDocumentHook() = default;
    virtual void documentStarted(const QUrl& url) = 0;

    static void setFactory(Factory factory);
    static const Factory& factory();
};
