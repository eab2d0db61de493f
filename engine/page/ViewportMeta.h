#pragma once
#include <QString>

class QWebFrame;

// A page's own viewport request, read from its <meta name="viewport">
// content ("key=value" pairs split by commas, semicolons or white space;
// keys without regard to case). Scales are 0 when the page gives none or an
// unusable value, else clamped to [0.1, 10].
struct ViewportMeta {
    bool present = false;
    float initialScale = 0;
    float minimumScale = 0;
    float maximumScale = 0;
    bool userScalable = true;
    int width = 0; // 0 none, -1 "device-width", else pixels
    // The own "vq-user-scalable" key (exact case), read like "user-scalable".
    bool vqUserScalable = true;
    bool hasVqUserScalable = false;

    static ViewportMeta parse(const QString& content);
    // Whether a meta element's name and content make it a viewport request.
    static bool isViewportMeta(const QString& name, const QString& content);
    // The first viewport meta of the frame's document.
    static ViewportMeta fromFrame(QWebFrame* frame);

    // The (minimum, maximum, initial) the engine window takes: a page that
    // may not be scaled has both bounds at its initial scale.
    float effectiveMinimum() const { return userScalable ? minimumScale : initialScale; }
    float effectiveMaximum() const { return userScalable ? maximumScale : initialScale; }
    bool hasScales() const { return initialScale > 0 || minimumScale > 0 || maximumScale > 0; }
};
