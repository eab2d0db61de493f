#pragma once
#include "platform/ui/Image.h"

#include <QByteArray>
#include <QImage>
#include <memory>

// A tile's picture compressed without loss (zlib): a page's screen of text
// packs to a few per cent of its bitmap. Immutable once made; any thread.
class PackedTilePicture {
public:
    static std::shared_ptr<const PackedTilePicture> pack(const ui::Image& picture);
    // The same pixels at the same scale; null when the data is damaged.
    ui::RefPtr<ui::Image> unpack() const;
    qsizetype packedBytes() const { return m_data.size(); }

private:
    QByteArray m_data;
    QSize m_size;
    QImage::Format m_format = QImage::Format_Invalid;
    qsizetype m_bytesPerLine = 0;
    double m_scale = 1.0;
};
