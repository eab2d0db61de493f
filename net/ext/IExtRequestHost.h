#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

// What the ext transactions need from the layers above them. The engine port
// registers the host (the frame's engine window), the own page features the
// local page source, on ExtTransactionQueue.

// Hands ext requests that no local page serves to the shell.
class IExtRequestHost {
public:
    virtual ~IExtRequestHost() = default;
    // The frame's current address; empty without a frame.
    virtual QString frameAddress(QObject* frame) = 0;
    // Posts the request to the shell through the frame's engine window
    // (window command 41); the answer comes back through
    // ExtTransactionQueue::complete (engine command 65). False when the
    // frame has no engine window.
    virtual bool requestExtContent(QObject* frame, int kind, const QString& frameAddress, const QString& address, int id) = 0;
};

// The local page store of built-in pages and images.
class ILocalPageSource {
public:
    virtual ~ILocalPageSource() = default;
    // The content held for the frame address or, failing that, the address;
    // a null array when there is none.
    virtual QByteArray page(const QString& frameAddress, const QString& address, bool raw) = 0;
};
