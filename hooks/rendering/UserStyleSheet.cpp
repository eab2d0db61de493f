#include "hooks/rendering/UserStyleSheet.h"

#include "engine/page/WebPageVq.h"
#include "engine/style/BuiltinImageStore.h"

#include <QBuffer>
#include <QImage>

#include <mutex>
#include <utility>
#include <vector>

namespace UserStyleSheet {

QString pngDataUrl(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

namespace {

// Every page's style sheet carries the same built-in pictures: each is encoded
// once. A cache key names one image's pixels and is never reused, so a slot
// the shell replaces is encoded anew.
QString builtinPngDataUrl(const QImage& image)
{
    static std::mutex mutex;
    static std::vector<std::pair<qint64, QString>> encoded;
    constexpr size_t kKept = 8;
    const qint64 key = image.cacheKey();
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& entry : encoded)
            if (entry.first == key)
                return entry.second;
    }
    const QString url = pngDataUrl(image);
    std::lock_guard<std::mutex> lock(mutex);
    if (encoded.size() >= kKept)
        encoded.erase(encoded.begin());
    encoded.emplace_back(key, url);
    return url;
}

// A marked image shows its picture centred, is at least the picture's size
// and is outlined. A failed image with alt text shows the text instead (the
// style pass draws it).
QString placeholderRule(const char* state, int slot, const QString& outline)
{
    const QImage picture = BuiltinImageStore::instance().image(slot);
    const QString marked = QStringLiteral("img[%1=%2]").arg(QLatin1String(kImageStateAttribute), QLatin1String(state));
    const QString selector = slot == BuiltinImageStore::ImageFailed
        ? QStringLiteral("%1:not([alt]),%1[alt=\"\"]").arg(marked)
        : marked;
    QString rule = selector + QStringLiteral("{outline:1px solid %1!important;outline-offset:-1px!important;").arg(outline);
    if (!picture.isNull()) {
        // A failed image's picture takes the place of its content: the engine
        // takes its own broken-image picture once per process, so that one
        // would not follow the shell's.
        const QString draw = slot == BuiltinImageStore::ImageFailed
            ? QStringLiteral("content:url(%1)!important;object-fit:none!important;")
            : QStringLiteral("background:url(%1) no-repeat center!important;");
        rule += draw.arg(builtinPngDataUrl(picture))
            + QStringLiteral("min-width:%1px!important;min-height:%2px!important;").arg(picture.width()).arg(picture.height());
    }
    return rule + QLatin1Char('}');
}

} // namespace

QString ruleCss(const Inputs& in)
{
    QString css;
    // Underlines of the author's own are taken off by the style pass.
    if (in.linkUnderline == 0)
        css += QStringLiteral("a,u,ins{text-decoration:none!important}");
    else if (in.linkUnderline == 1)
        css += QStringLiteral("a{text-decoration:underline!important}");
    // The document's default link colours; a body's own link and vlink stay.
    css += QStringLiteral("body:not([link]) :link{color:#0050B4}body:not([vlink]) :visited{color:#800080}");
    css += QStringLiteral(":focus{outline:2px solid rgba(116,132,255,.157)!important;outline-offset:3px!important}");
    return css;
}

QString formCss()
{
    // Check boxes and radio buttons grow with their font, never below 12 px;
    // the author's size does not apply to them.
    return QStringLiteral(
        "input[type=checkbox],input[type=radio]{width:1em!important;height:1em!important;"
        "min-width:12px!important;min-height:12px!important}"
        "input[type=button],input[type=submit],input[type=reset],button{white-space:pre;padding:2px 10px;line-height:100%}"
        "input:not([type]),input[type=text],input[type=password],input[type=search],input[type=email],"
        "input[type=url],input[type=tel],input[type=number],textarea{padding:2px}"
        "select{padding:0 20px 0 2px;white-space:pre}"
        "input[type=file]{padding:2px;white-space:pre}");
}

QString placeholderCss(const Inputs& in)
{
    const QString outline = in.night ? QStringLiteral("#1E1E2A") : QStringLiteral("#DDE9F9");
    QString css = placeholderRule(kImageLoading, BuiltinImageStore::ImageLoading, outline)
        + placeholderRule(kImageHeldBack, BuiltinImageStore::ImagePlaceholder, outline)
        + placeholderRule(kImageFailed, BuiltinImageStore::ImageFailed, outline)
        + QStringLiteral("img[%1=%2]{outline:1px solid %3!important;outline-offset:-1px!important}")
              .arg(QLatin1String(kImageStateAttribute), QLatin1String(kImageFailed), outline);
    // The night veil over every picture: 1 - 0x94 / 255 of its brightness.
    if (in.night)
        css += QStringLiteral("img,input[type=image]{-webkit-filter:brightness(.42)!important}");
    return css;
}

void apply(WebPageVq& page, const Inputs& in)
{
    page.setUserStyleSheetPart(QStringLiteral("hooks.1rules"), ruleCss(in));
    page.setUserStyleSheetPart(QStringLiteral("hooks.2forms"), formCss());
    page.setUserStyleSheetPart(QStringLiteral("hooks.3placeholders"), placeholderCss(in));
}

} // namespace UserStyleSheet
