#include "hooks/rendering/StylePass.h"

#include "hooks/rendering/PluginPlaceholder.h"
#include "hooks/rendering/TextColourRemap.h"
#include "port/util/ClickFocus.h"
#include "engine/page/VisitedLinks.h"

#include "hooks/rendering/UserStyleSheet.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QColor>
#include <QRegularExpression>
#include <QWebFrame>
#include <cmath>

namespace {

constexpr int kOverlayZIndex = 5000001;

QString computed(const QWebElement& element, const char* property)
{
    return element.styleProperty(QLatin1String(property), QWebElement::ComputedStyle);
}

QRgb attributeColour(const QWebElement& body, const char* name, QRgb fallback)
{
    if (body.isNull() || !body.hasAttribute(QLatin1String(name)))
        return fallback;
    const QColor colour(body.attribute(QLatin1String(name)).trimmed());
    return colour.isValid() ? colour.rgba() : fallback;
}

bool isBlockDisplay(const QString& display)
{
    return !display.startsWith(QLatin1String("inline"));
}


QString cssColourText(QRgb c)
{
    if (qAlpha(c) == 255)
        return QStringLiteral("rgb(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).arg(qAlpha(c) / 255.0);
}

bool tinyImageHost(const QString& host, const StylePass::Inputs& in)
{
    for (const QString& suffix : in.tinyImageHostSuffixes) {
        if (!suffix.isEmpty() && host.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    for (const QString& prefix : in.tinyImageHostPrefixes) {
        if (!prefix.isEmpty() && host.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// An embed, or an object whose content is not a page or a picture, is
// plug-in content; no plug-in runs here.
bool isPluginElement(const QWebElement& e)
{
    const QString tag = e.tagName().toLower();
    if (tag == QLatin1String("embed"))
        return true;
    if (tag != QLatin1String("object"))
        return false;
    const QString type = e.attribute(QStringLiteral("type")).toLower();
    return !type.startsWith(QLatin1String("image/")) && !type.startsWith(QLatin1String("text/"));
}

int pixels(const QString& cssLength)
{
    return cssLength.endsWith(QLatin1String("px")) ? int(cssLength.chopped(2).toDouble()) : 0;
}

// The computed size lays the page out first; the element's box may be stale
// after the last run's writes.
QSize contentSize(const QWebElement& e)
{
    return QSize(pixels(e.styleProperty(QStringLiteral("width"), QWebElement::ComputedStyle)),
        pixels(e.styleProperty(QStringLiteral("height"), QWebElement::ComputedStyle)));
}

void pushBackground(std::vector<StylePass::Write>& out, const QWebElement& e, const QImage& picture)
{
    if (picture.isNull())
        return;
    out.push_back({ e, QStringLiteral("background-image"), QStringLiteral("url(%1)").arg(UserStyleSheet::pngDataUrl(picture)) });
    out.push_back({ e, QStringLiteral("background-repeat"), QStringLiteral("no-repeat") });
    out.push_back({ e, QStringLiteral("background-size"), QStringLiteral("100% 100%") });
    out.push_back({ e, QStringLiteral("background-origin"), QStringLiteral("content-box") });
}

// A failed image's alt text: from the content box's left + 4, its baseline
// at the top + 4 + the ascent, clipped to the box inset by 1.
QImage altTextPicture(const QSize& size, const QString& text, const QWebElement& e, QRgb colour)
{
    if (size.isEmpty())
        return QImage();
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QFont font(e.styleProperty(QStringLiteral("font-family"), QWebElement::ComputedStyle).section(QLatin1Char(','), 0, 0).remove(QLatin1Char('\'')));
    font.setPixelSize(std::max(1, pixels(e.styleProperty(QStringLiteral("font-size"), QWebElement::ComputedStyle))));
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(colour));
    painter.setClipRect(QRect(QPoint(), size).adjusted(1, 1, -1, -1));
    painter.drawText(QPoint(4, 4 + QFontMetrics(font).ascent()), text);
    return picture;
}

} // namespace

bool StylePass::isLinkElement(const QWebElement& e)
{
    if (!e.hasAttribute(QStringLiteral("href")))
        return false;
    const QString tag = e.tagName();
    return tag.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0 || tag.compare(QLatin1String("area"), Qt::CaseInsensitive) == 0;
}

bool StylePass::isClickedLink(const QWebElement& e, const FrameState& frame)
{
    if (!frame.clickedLinks || !isLinkElement(e))
        return false;
    const QString completed = frame.base.resolved(QUrl(e.attribute(QStringLiteral("href")))).toString();
    return VisitedLinks::instance().containsUnder(frame.address, completed + QStringLiteral(".click"));
}

std::optional<QRgb> StylePass::parseCssColour(const QString& text)
{
    const QString t = text.trimmed();
    if (t == QLatin1String("transparent"))
        return 0u;
    static const QRegularExpression form(QStringLiteral("^rgba?\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*(?:,\\s*([0-9.]+)\\s*)?\\)$"));
    const QRegularExpressionMatch m = form.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    int alpha = 255;
    if (m.capturedLength(4) > 0)
        alpha = std::clamp(int(std::lround(m.captured(4).toDouble() * 255)), 0, 255);
    return qRgba(std::min(255, m.captured(1).toInt()), std::min(255, m.captured(2).toInt()), std::min(255, m.captured(3).toInt()), alpha);
}

void StylePass::restore()
{
    // An important value is only replaced by taking it away first.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        it->element.setStyleProperty(it->property, QString());
        if (!it->value.isEmpty())
            it->element.setStyleProperty(it->property, it->value);
    }
    m_saved.clear();
}

void StylePass::run(QWebFrame& frame, const Inputs& inputs)
{
    restore();
    // Every value is read before any is written: a written colour would be
    // inherited and mapped a second time.
    std::vector<Write> writes;
    collectFrame(frame, inputs, writes);
    m_saved.reserve(writes.size());
    apply(writes);
}

void StylePass::apply(std::vector<Write>& writes)
{
    for (Write& write : writes) {
        m_saved.push_back({ write.element, write.property, write.element.styleProperty(write.property, QWebElement::InlineStyle) });
        write.element.setStyleProperty(write.property, write.value + QStringLiteral(" !important"));
    }
}

void StylePass::collectFrame(QWebFrame& frame, const Inputs& inputs, std::vector<Write>& out)
{
    const QWebElement root = frame.documentElement();
    if (!root.isNull()) {
        const QWebElement body = root.findFirst(QStringLiteral("body"));
        FrameState state;
        state.inputs = &inputs;
        state.link = attributeColour(body, "link", 0xFF0050B4u);
        state.visited = attributeColour(body, "vlink", 0xFF800080u);
        if (inputs.internalPage)
            state.localPage = int(TextColourRemap::localPageOf(frame.url().toString()));
        state.tinyImageHost = tinyImageHost(frame.url().host(), inputs);
        // Only clicks recorded under this document's own address: page
        // scripts can read the colours a pass writes.
        state.address = frame.url().toString();
        state.base = frame.baseUrl();
        state.clickedLinks = VisitedLinks::instance().hasLinksUnder(state.address);
        collect(root, Context(), state, out);
    }
    for (QWebFrame* child : frame.childFrames())
        collectFrame(*child, inputs, out);
}

void StylePass::collect(const QWebElement& e, const Context& parent, const FrameState& frame, std::vector<Write>& out)
{
    const Inputs& in = *frame.inputs;
    const QString position = computed(e, "position");
    if (position != QLatin1String("static")) {
        const QString z = computed(e, "z-index");
        const int zIndex = z == QLatin1String("auto") ? 0 : z.toInt();
        if (zIndex >= kOverlayZIndex) {
            out.push_back({ e, QStringLiteral("display"), QStringLiteral("none") });
            return;
        }
        if (position == QLatin1String("fixed") && zIndex != 0)
            out.push_back({ e, QStringLiteral("position"), QStringLiteral("absolute") });
    }
    if (in.linkUnderline == 0 && computed(e, "text-decoration").contains(QLatin1String("underline")))
        out.push_back({ e, QStringLiteral("text-decoration"), QStringLiteral("none") });

    Context here = parent;
    // Only the own pages' colours ask which block holds the text.
    if (frame.localPage && isBlockDisplay(computed(e, "display")))
        here.clickableBlock = hasClickListener(e);
    const bool clicked = isClickedLink(e, frame);
    if (in.night || in.imagesOff || clicked) {
        const std::optional<QRgb> colour = parseCssColour(computed(e, "color"));
        // A link the user clicked on this page takes the visited colour. The
        // computed style shows the engine's visited state of every other
        // link, which a written colour would hand to the page's scripts.
        if (!clicked && isLinkElement(e))
            here.unclickedLink = true;
        std::optional<QRgb> base = clicked ? std::optional<QRgb>(frame.visited) : colour;
        if (!clicked && here.unclickedLink && base == frame.visited)
            base = frame.link;
        std::optional<QRgb> mapped = clicked ? base : std::nullopt;
        if (in.night) {
            const auto page = TextColourRemap::LocalPage(frame.localPage);
            if (base)
                mapped = page != TextColourRemap::LocalPage::None ? TextColourRemap::localPageColour(page, here.clickableBlock)
                                                                  : TextColourRemap::nightColour(*base, frame.link, frame.visited);
        } else if (in.imagesOff) {
            const std::optional<QRgb> background = parseCssColour(computed(e, "background-color"));
            if (background && qAlpha(*background) != 0)
                here.background = *background;
            if (base) {
                if (const std::optional<QRgb> inverted = TextColourRemap::imagesOffColour(*base, here.background))
                    mapped = inverted;
            }
        }
        // Every element: one that only inherits its colour cannot be told
        // from one that declares the same.
        if (mapped && colour && *mapped != *colour)
            out.push_back({ e, QStringLiteral("color"), cssColourText(*mapped) });
    }
    if (frame.tinyImageHost && e.tagName().compare(QLatin1String("img"), Qt::CaseInsensitive) == 0) {
        bool number = false;
        const int height = e.attribute(QStringLiteral("height")).trimmed().toInt(&number);
        if (number && height <= 2)
            out.push_back({ e, QStringLiteral("height"), QStringLiteral("0") });
    }
    if (isPluginElement(e)) {
        const QString text = QCoreApplication::translate("QWebPage", "Missing Plug-in");
        pushBackground(out, e, PluginPlaceholder::paint(contentSize(e), in.pluginsOff ? 1 : 2, in.night, text));
        return;
    }
    if (e.attribute(QLatin1String(UserStyleSheet::kImageStateAttribute)) == QLatin1String(UserStyleSheet::kImageFailed)) {
        const QString alt = e.attribute(QStringLiteral("alt"));
        if (!alt.isEmpty()) {
            const QRgb colour = in.night ? 0xFF39414Bu : parseCssColour(computed(e, "color")).value_or(0xFF000000u);
            pushBackground(out, e, altTextPicture(contentSize(e), alt, e, colour));
        }
    }
    for (QWebElement child = e.firstChild(); !child.isNull(); child = child.nextSibling())
        collect(child, here, frame, out);
}
