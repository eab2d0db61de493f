#pragma once
#include <QHash>
#include <QImage>
#include <QString>

// Receives one batch of decoded icons, by key; undecodable items are absent.
class IImageDecoderListener {
public:
    virtual void imagesDecoded(QHash<QString, QImage>& images) = 0;

protected:
    ~IImageDecoderListener() = default;
};
