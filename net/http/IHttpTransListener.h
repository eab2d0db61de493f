#pragma once
#include <QByteArray>
#include <cstdint>

namespace VqNet {

class CHttpResponse;

// Receiver of one HTTP exchange's events. On the engine thread the
// transaction argument is the id of the calling transaction; on the main
// thread, as re-delivered by the shell-side adapter, onProgress gets the
// transaction id and the other operations 0. Records, bytes and texts belong
// to the caller and are gone once the call returns: copy what you keep.
//
// Order: onResponse, then per body piece onProgress and onData, then one
// onFinished or one onError (which may also come without a response).
class IHttpTransListener {
public:
    virtual ~IHttpTransListener() = default;
    // A piece arrived; length is the count the connection reported with it.
    virtual void onProgress(int32_t transaction, int32_t length) = 0;
    virtual void onResponse(int32_t transaction, const CHttpResponse* response) = 0;
    virtual void onData(int32_t transaction, const char* bytes, int32_t length) = 0;
    // The same piece as a byte array, for a listener that keeps it: sharing
    // it saves a copy of every body byte.
    virtual void onDataBytes(int32_t transaction, const QByteArray& bytes) { onData(transaction, bytes.constData(), int32_t(bytes.size())); }
    virtual void onFinished(int32_t transaction) = 0;
    // text is zero-terminated UTF-8, never null.
    virtual void onError(int32_t transaction, int32_t code, const char* text) = 0;
    // Engine thread, after onData: true asks the transaction to stop reading
    // its reply until it is resumed.
    virtual bool isBackedUp() { return false; }
};

} // namespace VqNet
