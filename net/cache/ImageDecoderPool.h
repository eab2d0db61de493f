#pragma once
#include "foundation/thread/Timer.h"
#include "net/cache/IImageDecoderListener.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

struct ImageDecodeItem {
    QString key;
    QByteArray data;
};

struct ImageDecodeRequest {
    std::vector<std::unique_ptr<ImageDecodeItem>> items;
    IImageDecoderListener* listener = nullptr;
};

// Decodes small batches of encoded icons on its owner's thread, one batch
// per timer firing, so that a batch never holds up the caller's own work.
class ImageDecoderPool {
public:
    ImageDecoderPool();
    virtual ~ImageDecoderPool();
    ImageDecoderPool(const ImageDecoderPool&) = delete;
    ImageDecoderPool& operator=(const ImageDecoderPool&) = delete;

    // Takes the items (the vector is left empty); false, nothing taken, for
    // no items or no listener.
    bool addRequest(std::vector<std::unique_ptr<ImageDecodeItem>>& items, IImageDecoderListener* listener);
    void decodeNext(Timer<ImageDecoderPool>*);
    // Null when the bytes are no image the toolkit can read.
    static QImage decodeImage(const char* bytes, int length);

    size_t pendingRequests() const { return m_queue.size(); }

private:
    Timer<ImageDecoderPool> m_decodeTimer;
    std::vector<std::unique_ptr<ImageDecodeRequest>> m_queue;
    QHash<QString, QImage> m_results;
};
