#pragma once

// The image viewer's save button.
class ImageViewerDelegate {
public:
    virtual ~ImageViewerDelegate() = default;
    virtual void imageViewerSaveImage() = 0;
};
