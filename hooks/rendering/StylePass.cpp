#include "hooks/rendering/StylePass.h"

#include "hooks/rendering/PluginPlaceholder.h"
#include "hooks/rendering/ReadAheadMarks.h"
#include "hooks/rendering/StyleReadFilter.h"
#include "hooks/rendering/TextColourRemap.h"
#include "port/util/ClickFocus.h"
#include "engine/page/VisitedLinks.h"

#include "hooks/rendering/UserStyleSheet.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QColor>
#include <QWebFrame>
#include <cmath>

namespace {

constexpr int kOverlayZIndex = 5000001;

// Property names made once: a pass reads several for every element.
struct Names {
    const QString position = QStringLiteral("position");
    const QString zIndex = QStringLiteral("z-index");
    const QString textDecoration = QStringLiteral("text-decoration");
    const QString display = QStringLiteral("display");
    const QString color = QStringLiteral("color");
    const QString backgroundColor = QStringLiteral("background-color");
    const QString href = QStringLiteral("href");
    const QString height = QStringLiteral("height");
    const QString imageState = QLatin1String(UserStyleSheet::kImageStateAttribute);
};
const Names& names()
{
    static const Names n;
    return n;
}

QString computed(const QWebElement& element, const QString& property)
{
    return element.styleProperty(property, QWebElement::ComputedStyle);
}

bool isTag(const QString& tag, QLatin1String name)
{
    return tag.size() == name.size() && tag.compare(name, Qt::CaseInsensitive) == 0;
}

bool hasUnderline(const QString& textDecoration)
{
    static const QString underline = QStringLiteral("underline");
    return textDecoration != QLatin1String("none") && textDecoration.contains(underline);
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Digits from i on, as a number; false when there are none.
bool readInt(QStringView t, qsizetype& i, int& value)
{
    const qsizetype start = i;
    long v = 0;
    while (i < t.size() && isAsciiDigit(t[i])) {
        v = std::min<long>(v * 10 + (t[i].unicode() - '0'), 100000);
        ++i;
    }
    value = int(v);
    return i > start;
}

void skipSpaces(QStringView t, qsizetype& i)
{
    while (i < t.size() && t[i].isSpace())
        ++i;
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


// A colour as an important value, in one allocation for the opaque ones a
// night pass writes by the thousand; the engine parses the hex form fastest
// and reads it back as rgb().
QString importantColour(QRgb c)
{
    if (qAlpha(c) != 255)
        return QStringLiteral("rgba(%1, %2, %3, %4) !important").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).arg(qAlpha(c) / 255.0);
    static const char digits[] = "0123456789abcdef";
    QString text = QStringLiteral("#000000 !important");
    QChar* out = text.data();
    for (int k = 0; k < 6; ++k)
        out[1 + k] = QLatin1Char(digits[(c >> (20 - 4 * k)) & 0xF]);
    return text;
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
bool isPluginElement(const QWebElement& e, const QString& tag)
{
    if (isTag(tag, QLatin1String("embed")))
        return true;
    if (!isTag(tag, QLatin1String("object")))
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

void pushBackground(std::deque<StylePass::Write>& out, const QWebElement& e, const QImage& picture)
{
    if (picture.isNull())
        return;
    out.push_back({ e, QStringLiteral("background-image"), QStringLiteral("url(%1) !important").arg(UserStyleSheet::pngDataUrl(picture)) });
    out.push_back({ e, QStringLiteral("background-repeat"), QStringLiteral("no-repeat !important") });
    out.push_back({ e, QStringLiteral("background-size"), QStringLiteral("100% 100% !important") });
    out.push_back({ e, QStringLiteral("background-origin"), QStringLiteral("content-box !important") });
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

bool StylePass::isLinkElement(const QWebElement& e, const QString& tag)
{
    return (isTag(tag, QLatin1String("a")) || isTag(tag, QLatin1String("area"))) && e.hasAttribute(names().href);
}

bool StylePass::isClickedLink(const QWebElement& e, bool link, const FrameState& frame)
{
    if (!frame.clickedLinks || !link)
        return false;
    const QString completed = frame.base.resolved(QUrl(e.attribute(QStringLiteral("href")))).toString();
    return VisitedLinks::instance().containsUnder(frame.address, completed + QStringLiteral(".click"));
}

std::optional<QRgb> StylePass::parseCssColour(const QString& text)
{
    // "rgb(" or "rgba(", three whole numbers, an optional alpha, ")".
    const QStringView t = QStringView(text).trimmed();
    if (t == QLatin1String("transparent"))
        return 0u;
    qsizetype i = 0;
    if (t.startsWith(QLatin1String("rgba(")))
        i = 5;
    else if (t.startsWith(QLatin1String("rgb(")))
        i = 4;
    else
        return std::nullopt;
    int channel[3] = {};
    for (int k = 0; k < 3; ++k) {
        skipSpaces(t, i);
        if (!readInt(t, i, channel[k]))
            return std::nullopt;
        skipSpaces(t, i);
        if (k < 2 && (i >= t.size() || t[i++] != QLatin1Char(',')))
            return std::nullopt;
    }
    int alpha = 255;
    if (i < t.size() && t[i] == QLatin1Char(',')) {
        ++i;
        skipSpaces(t, i);
        const qsizetype start = i;
        while (i < t.size() && (isAsciiDigit(t[i]) || t[i] == QLatin1Char('.')))
            ++i;
        if (i == start)
            return std::nullopt;
        alpha = std::clamp(int(std::lround(t.mid(start, i - start).toDouble() * 255)), 0, 255);
        skipSpaces(t, i);
    }
    if (i + 1 != t.size() || t[i] != QLatin1Char(')'))
        return std::nullopt;
    return qRgba(std::min(255, channel[0]), std::min(255, channel[1]), std::min(255, channel[2]), alpha);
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
    m_readElements = 0;
    // Every value is read before any is written: a written colour would be
    // inherited and mapped a second time.
    // A deque: growing it copies no element handles.
    std::deque<Write> writes;
    // The main frame is walked so that a later extension can go on from there.
    m_walk = Walk();
    m_walk.inputs = inputs;
    const QWebElement root = frame.documentElement();
    if (!root.isNull()) {
        m_walk.frame = frameState(frame, m_walk.inputs);
        m_walk.valid = walkOn(root, true, false, true, writes) && frame.childFrames().isEmpty();
    }
    for (QWebFrame* child : frame.childFrames())
        collectFrame(*child, inputs, writes);
    m_saved.reserve(writes.size());
    apply(writes);
}

void StylePass::apply(std::deque<Write>& writes)
{
    for (Write& write : writes) {
        m_saved.push_back({ write.element, write.property, write.element.styleProperty(write.property, QWebElement::InlineStyle) });
        write.element.setStyleProperty(write.property, write.value);
    }
}

const QString& StylePass::colourValue(QRgb colour)
{
    // A night pass writes a handful of colours to thousands of elements: the
    // texts are shared. Inverted colours by day can be many; the table stays small.
    auto it = m_colourValues.constFind(colour);
    if (it != m_colourValues.constEnd())
        return *it;
    if (m_colourValues.size() >= 64)
        m_colourValues.clear();
    return *m_colourValues.insert(colour, importantColour(colour));
}

StylePass::FrameState StylePass::frameState(QWebFrame& frame, const Inputs& inputs) const
{
    const QWebElement body = frame.documentElement().findFirst(QStringLiteral("body"));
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
    state.reads = std::make_shared<const StyleReadFilter>(StyleReadFilter::of(frame, inputs.userStyleSheet));
    return state;
}

void StylePass::collectFrame(QWebFrame& frame, const Inputs& inputs, std::deque<Write>& out)
{
    const QWebElement root = frame.documentElement();
    if (!root.isNull())
        collect(root, Context(), frameState(frame, inputs), out);
    for (QWebFrame* child : frame.childFrames())
        collectFrame(*child, inputs, out);
}

bool StylePass::sameInputs(const Inputs& a, const Inputs& b)
{
    return a.linkUnderline == b.linkUnderline && a.night == b.night && a.imagesOff == b.imagesOff
        && a.internalPage == b.internalPage && a.pluginsOff == b.pluginsOff && a.scriptsOff == b.scriptsOff
        && a.plugins == b.plugins && a.tinyImageHostSuffixes == b.tinyImageHostSuffixes
        && a.tinyImageHostPrefixes == b.tinyImageHostPrefixes && a.readAheadLinks == b.readAheadLinks
        && a.readAheadLoaded == b.readAheadLoaded;
}

bool StylePass::sameFrameState(const FrameState& a, const FrameState& b)
{
    return a.link == b.link && a.visited == b.visited && a.localPage == b.localPage && a.tinyImageHost == b.tinyImageHost
        && a.address == b.address && a.base == b.base && a.clickedLinks == b.clickedLinks;
}

bool StylePass::writesColours(const Inputs& inputs, const FrameState& frame)
{
    // Written colours are inherited by what the parser adds, which would be
    // mapped a second time: text colours are only set by a run from scratch.
    return inputs.night || inputs.imagesOff || frame.clickedLinks;
}

bool StylePass::allowsGoingOn(const QString& tag, const AttributeNames& names, bool sheets, bool scriptsOff)
{
    // Frames have passes of their own; a style sheet can change any element
    // walked before it.
    if (isTag(tag, QLatin1String("iframe")) || isTag(tag, QLatin1String("frame")) || isTag(tag, QLatin1String("frameset")))
        return false;
    if (!sheets && (isTag(tag, QLatin1String("style")) || isTag(tag, QLatin1String("link"))))
        return false;
    if (scriptsOff)
        return true;
    // The page's scripts can change what was walked, and their changes
    // cannot be told from the parser's.
    if (isTag(tag, QLatin1String("script")))
        return false;
    for (const QString& name : names.get()) {
        if (name.startsWith(QLatin1String("on"), Qt::CaseInsensitive))
            return false;
    }
    return true;
}

bool StylePass::walkOn(const QWebElement& root, bool writeAll, bool complete, bool sheets, std::deque<Write>& out)
{
    Walk& w = m_walk;
    const bool scriptsOff = w.inputs.scriptsOff;
    // With text colours written the walk never goes on: nothing to look for.
    bool allowed = !writesColours(w.inputs, w.frame);
    const bool looking = allowed;
    // Closed: the parser has gone past it, so its values are final.
    auto close = [&](Level& level) {
        if (level.closed)
            return;
        level.closed = true;
        if (!level.written) {
            if (level.held) {
                for (Write& write : *level.held)
                    out.push_back(std::move(write));
                level.held.reset();
            }
            level.written = true;
        }
        if (!level.descend)
            w.elements += level.element.findAll(QStringLiteral("*")).count();
    };
    auto enter = [&](const QWebElement& e, const Context& parent, bool closed) {
        if (e != root)
            ++w.elements;
        const QString tag = e.tagName();
        const AttributeNames names(e);
        if (looking && allowed)
            allowed = allowsGoingOn(tag, names, sheets, scriptsOff);
        Level level;
        level.element = e;
        level.written = closed || writeAll;
        if (!level.written)
            level.held = std::make_unique<std::deque<Write>>();
        const std::optional<Context> here = visit(e, tag, names, parent, w.frame, level.written ? out : *level.held);
        level.descend = here.has_value();
        if (here)
            level.here = *here;
        if (closed)
            close(level);
        return level;
    };
    if (w.path.empty()) {
        if (root.isNull())
            return allowed;
        w.path.push_back(enter(root, Context(), complete));
    } else if (w.path.front().element != root) {
        return false;
    }
    // The path walked last time, from the root down, open levels first:
    // those not yet written are read again, since what came after them
    // could change their values (their last child, their being empty).
    for (size_t i = 0; i < w.path.size(); ++i) {
        Level& level = w.path[i];
        if (i > 0 && level.element.parent() != w.path[i - 1].element)
            return false;
        if (!level.last.isNull() && level.last.parent() != level.element)
            return false;
        if (level.closed)
            continue;
        if (!level.written) {
            level.held = std::make_unique<std::deque<Write>>();
            const std::optional<Context> here = visit(level.element, level.element.tagName(), AttributeNames(level.element),
                i == 0 ? Context() : w.path[i - 1].here, w.frame, *level.held);
            if (here.has_value() != level.descend)
                return false;
            if (here)
                level.here = *here;
        }
        if (complete || (i > 0 && w.path[i - 1].closed) || !level.element.nextSibling().isNull())
            close(level);
    }
    // On in document order from the last element walked.
    size_t d = w.path.size() - 1;
    for (;;) {
        Level& level = w.path[d];
        const QWebElement next = !level.descend ? QWebElement() : level.last.isNull() ? level.element.firstChild() : level.last.nextSibling();
        if (next.isNull()) {
            if (d == 0)
                break;
            --d;
            continue;
        }
        level.last = next;
        // The levels below are done with: this element follows them.
        for (size_t j = d + 1; j < w.path.size(); ++j)
            close(w.path[j]);
        w.path.resize(d + 1);
        const bool closed = complete || level.closed || !next.nextSibling().isNull();
        Level child = enter(next, w.path[d].here, closed);
        w.path.push_back(std::move(child));
        ++d;
    }
    return allowed;
}

bool StylePass::extend(QWebFrame& frame, const Inputs& inputs, bool complete)
{
    if (!m_walk.valid)
        return false;
    m_readElements = 0;
    if (writesColours(inputs, m_walk.frame) || !frame.childFrames().isEmpty() || !sameInputs(inputs, m_walk.inputs)) {
        m_walk.valid = false;
        return false;
    }
    FrameState now = frameState(frame, m_walk.inputs);
    if (!sameFrameState(now, m_walk.frame)) {
        m_walk.valid = false;
        return false;
    }
    // What the parser added may match rules the walk so far did not need.
    m_walk.frame.reads = std::move(now.reads);
    std::deque<Write> writes;
    m_walk.valid = walkOn(frame.documentElement(), false, complete, false, writes);
    apply(writes);
    return m_walk.valid;
}

std::optional<StylePass::Context> StylePass::visit(const QWebElement& e, const QString& tag, const AttributeNames& attributeNames,
    const Context& parent, const FrameState& frame, std::deque<Write>& out)
{
    const Inputs& in = *frame.inputs;
    const Names& n = names();
    // Both position rules need a z-index other than 0 (auto counts as 0),
    // which most elements do not have: the position is read only then. Nor
    // can most have an underline of their own: the first read of an
    // element's computed style costs more than the rest of its visit.
    const StyleReadFilter::Reads reads = frame.reads ? frame.reads->reads(e, tag, attributeNames) : StyleReadFilter::Reads();
    m_readElements += reads.zIndex ? 1 : 0;
    const QString z = reads.zIndex ? computed(e, n.zIndex) : QString();
    const int zIndex = z == QLatin1String("auto") ? 0 : z.toInt();
    if (zIndex != 0) {
        const QString position = computed(e, n.position);
        if (position != QLatin1String("static")) {
            if (zIndex >= kOverlayZIndex) {
                out.push_back({ e, QStringLiteral("display"), QStringLiteral("none !important") });
                return std::nullopt;
            }
            if (position == QLatin1String("fixed"))
                out.push_back({ e, QStringLiteral("position"), QStringLiteral("absolute !important") });
        }
    }
    if (reads.underline && in.linkUnderline == 0 && hasUnderline(computed(e, n.textDecoration)))
        out.push_back({ e, QStringLiteral("text-decoration"), QStringLiteral("none !important") });

    Context here = parent;
    // Only the own pages' colours ask which block holds the text.
    if (frame.localPage && isBlockDisplay(computed(e, n.display)))
        here.clickableBlock = hasClickListener(e);
    const bool link = isLinkElement(e, tag);
    const bool clicked = isClickedLink(e, link, frame);
    const bool readAhead = link && !in.readAheadLinks.isEmpty() && in.readAheadLinks.contains(e);
    if (in.night || in.imagesOff || clicked) {
        const std::optional<QRgb> colour = parseCssColour(computed(e, n.color));
        // A link the user clicked on this page takes the visited colour. The
        // computed style shows the engine's visited state of every other
        // link, which a written colour would hand to the page's scripts.
        if (!clicked && link)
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
            const std::optional<QRgb> background = parseCssColour(computed(e, n.backgroundColor));
            if (background && qAlpha(*background) != 0)
                here.background = *background;
            if (base) {
                if (const std::optional<QRgb> inverted = TextColourRemap::imagesOffColour(*base, here.background))
                    mapped = inverted;
            }
        }
        // Every element: one that only inherits its colour cannot be told
        // from one that declares the same.
        if (mapped && colour && *mapped != *colour && !readAhead)
            out.push_back({ e, QStringLiteral("color"), colourValue(*mapped) });
    }
    if (readAhead)
        out.push_back({ e, QStringLiteral("color"),
            colourValue(in.readAheadLoaded ? ReadAheadMarks::kLoadedColour : ReadAheadMarks::kLoadingColour) });
    const bool image = isTag(tag, QLatin1String("img"));
    if (frame.tinyImageHost && image) {
        bool number = false;
        const int height = e.attribute(n.height).trimmed().toInt(&number);
        if (number && height <= 2)
            out.push_back({ e, QStringLiteral("height"), QStringLiteral("0 !important") });
    }
    if (isPluginElement(e, tag)) {
        const PluginPlaceholder::Content content = PluginPlaceholder::stateOf(e, frame.base, in.pluginsOff, in.plugins);
        if (content.state == 0)
            return std::nullopt; // the engine's own look
        const QString text = QCoreApplication::translate("QWebPage", "Missing Plug-in");
        pushBackground(out, e, PluginPlaceholder::paint(contentSize(e), content, in.night, text));
        return std::nullopt;
    }
    if (image && e.attribute(n.imageState) == QLatin1String(UserStyleSheet::kImageFailed)) {
        const QString alt = e.attribute(QStringLiteral("alt"));
        if (!alt.isEmpty()) {
            const QRgb colour = in.night ? 0xFF39414Bu : parseCssColour(computed(e, n.color)).value_or(0xFF000000u);
            pushBackground(out, e, altTextPicture(contentSize(e), alt, e, colour));
        }
    }
    return here;
}

void StylePass::collect(const QWebElement& e, const Context& parent, const FrameState& frame, std::deque<Write>& out)
{
    const std::optional<Context> here = visit(e, e.tagName(), AttributeNames(e), parent, frame, out);
    if (!here)
        return;
    for (QWebElement child = e.firstChild(); !child.isNull(); child = child.nextSibling())
        collect(child, *here, frame, out);
}
