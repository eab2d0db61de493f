#pragma once
#include <QObject>
#include <QString>
#include <functional>

// The one-slot bridge behind the window method "postVqMessage": every frame
// of a page gets it, so its only power is handing a text to the page's
// window. Engine thread only.
class VqMessageBridge : public QObject {
    Q_OBJECT
public:
    using Receiver = std::function<void(const QString&)>;
    explicit VqMessageBridge(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
    void setReceiver(Receiver receiver) { m_receiver = std::move(receiver); }

    // The name scripts reach it by, and the part that defines the method.
    static QString bridgeName();
    static QString scriptPart();

public slots:
    void post(const QString& message)
    {
        if (m_receiver)
            m_receiver(message);
    }

private:
    Receiver m_receiver;
};
