#pragma once
#include "engine/network/RequestRoles.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <memory>

struct FrameRecord;
class QWebFrame;
class ResourceResponse;

// What a rewriter sees of a response before the engine does.
struct ResponseContext {
    RequestRoleInfo request;
    QUrl url;
    const ResourceResponse* response = nullptr;
    // The type the engine is given; a rewriter may change it. Lower case.
    QString mimeType;
    QString charset;
    // The frame's pending record, for documents only.
    FrameRecord* record = nullptr;
};

// One response's body on its way to the engine. data() may change the
// piece in place or keep it (leave it empty) to hand it on later; finish()
// appends what is left. A rewrite that changes the bytes says so, and the
// reply then drops its Content-Length.
class IResponseBodyRewrite {
public:
    virtual ~IResponseBodyRewrite() = default;
    virtual bool changesBody() const { return false; }
    virtual void data(QByteArray& piece) = 0;
    virtual void finish(QByteArray& rest) { (void)rest; }
};

// A rule over responses (content type and body). Engine thread only.
class IResponseRewriter {
public:
    virtual ~IResponseRewriter() = default;
    // Called at every response, in order; null: the body passes untouched.
    virtual std::unique_ptr<IResponseBodyRewrite> begin(ResponseContext& context) = 0;
};

// The process's chain, lowest order first. Rewriters are not owned; they
// are registered at start-up (or by tests) and removed before they go.
class ResponseRewriters {
public:
    static void add(int order, IResponseRewriter* rewriter);
    static void remove(IResponseRewriter* rewriter);
    static QList<IResponseRewriter*> chain();
};
