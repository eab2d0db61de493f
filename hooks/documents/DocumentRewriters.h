#pragma once
#include "engine/network/ResponseRewriter.h"

// The document rewriters of the response chain: recoded pages and RSS feeds
// become HTML (before the flags' prescan reads the markup), WML types reach
// the engine as XML, and the data of every HTML document passes the gate that
// holds it while the engine is asked for something. Installed once, engine thread.
class RecodedPageRewriter : public IResponseRewriter {
public:
    static constexpr int kOrder = 5;
    std::unique_ptr<IResponseBodyRewrite> begin(ResponseContext& context) override;
};

class RssFeedRewriter : public IResponseRewriter {
public:
    static constexpr int kOrder = 5;
    std::unique_ptr<IResponseBodyRewrite> begin(ResponseContext& context) override;
};

class XmlTypesRewriter : public IResponseRewriter {
public:
    static constexpr int kOrder = 5;
    std::unique_ptr<IResponseBodyRewrite> begin(ResponseContext& context) override;
};

class DocumentGateRewriter : public IResponseRewriter {
public:
    static constexpr int kOrder = 90; // last: it holds what the engine would get
    std::unique_ptr<IResponseBodyRewrite> begin(ResponseContext& context) override;
};

void installDocumentRewriters();
