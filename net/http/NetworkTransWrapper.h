#pragma once
#include "net/http/HttpEvent.h"
#include "net/http/IHttpTransListener.h"
#include "net/http/ShellFlow.h"
#include <memory>
#include <QUrl>

class NetworkAdapterVq;

// The listener an engine-side shell transaction actually calls: on the engine
// thread it copies each event into a shell command for the adapter. Made and
// deleted on the main thread; deleted only once its transaction is gone.
class NetworkTransWrapper : public VqNet::IHttpTransListener {
public:
    NetworkTransWrapper(NetworkAdapterVq* adapter, VqNet::IHttpTransListener* listener);

    VqNet::IHttpTransListener* listener() const { return m_listener; }
    // Started by a post: it is ended by a post too, behind its start.
    bool posted = false;
    // Engine thread, before the transaction starts.
    void bind(int32_t id);

    void onProgress(int32_t transaction, int32_t length) override;
    void onResponse(int32_t transaction, const VqNet::CHttpResponse* response) override;
    void onData(int32_t transaction, const char* bytes, int32_t length) override;
    void onDataBytes(int32_t transaction, const QByteArray& bytes) override;
    void onFinished(int32_t transaction) override;
    void onError(int32_t transaction, int32_t code, const char* text) override;
    bool isBackedUp() override { return m_flow->backedUp(); }
    // Bytes of data events not yet freed by the main thread.
    int64_t queuedBytes() const { return m_flow->queued.load(); }

private:
    HttpEvent* makeEvent(HttpEvent::Type type) const;
    void post(HttpEvent* event);

    NetworkAdapterVq* const m_adapter;
    VqNet::IHttpTransListener* const m_listener; // null: silent
    int32_t m_id = -1;
    std::shared_ptr<ShellFlow> m_flow = std::make_shared<ShellFlow>();
};
