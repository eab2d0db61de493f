/*
 * Decodes queued batches of icons from a zero-delay one-shot timer and hands each batch to its
 * listener as one map. addRequest queues a batch and starts the timer; decodeNext takes one batch
 * and restarts the timer while others wait. The listener is held as a plain pointer, so it must
 * live until its batch has been delivered or the pool is gone.
 */
#include "net/cache/ImageDecoderPool.h"

ImageDecoderPool::ImageDecoderPool()
    : m_decodeTimer(this, &ImageDecoderPool::decodeNext)
{
    m_queue.reserve(2);
}

ImageDecoderPool::~ImageDecoderPool()
{
    m_queue.clear();
    m_results.clear();
    m_decodeTimer.stop();
}

bool ImageDecoderPool::addRequest(std::vector<std::unique_ptr<ImageDecodeItem>>& items, IImageDecoderListener* listener)
{
    if (items.empty() || !listener)
        return false;
    auto request = std::make_unique<ImageDecodeRequest>();
    request->items = std::move(items);
    items.clear();
    request->listener = listener;
    m_queue.push_back(std::move(request));
    if (!m_decodeTimer.isActive())
        m_decodeTimer.startOneShot(0);
    return true;
}

void ImageDecoderPool::decodeNext(Timer<ImageDecoderPool>*)
{
    if (m_queue.empty())
        return;
    // Taken off the queue first, so that a listener may call addRequest from imagesDecoded without
    // disturbing the batch in hand.
    std::unique_ptr<ImageDecodeRequest> request = std::move(m_queue.front());
    m_queue.erase(m_queue.begin());
    for (const auto& item : request->items) {
        QImage image = decodeImage(item->data.constData(), item->data.size());
        if (!image.isNull())
            m_results.insert(item->key, image);
    }
    request->listener->imagesDecoded(m_results);
    request.reset();
    m_results.clear();
    if (!m_queue.empty() && !m_decodeTimer.isActive())
        m_decodeTimer.startOneShot(0);
}

QImage ImageDecoderPool::decodeImage(const char* bytes, int length)
{
    if (!bytes || length <= 0)
        return QImage();
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes), length))
        return QImage();
    return image;
}
