/*
 * Builds the markup of the reader's control boxes and page delimiter, and later reads and changes
 * the boxes in the document. A box is a div with three child divs in the order of Row, so show and
 * shownRow go by child position and the markup must keep that order. The style attribute of a row
 * is its state: empty means shown. buttonAt works the other way, from a tapped element by its
 * class up to the box by its id.
 */
#include "features/reader/ReaderControls.h"

#include "engine/page/LocalizedStrings.h"
#include "engine/page/ScriptLiteral.h"
#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace {

// A small picture of one colour with a mark, as a "data:" address.
QString picture(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(colour));
    painter.setPen(Qt::NoPen);
    // Equal sides give a disc, drawn one pixel inside the edge to leave room for smoothing; other
    // sizes give a bar, as 64 by 2 does for the delimiter.
    if (width == height)
        painter.drawEllipse(image.rect().adjusted(1, 1, -1, -1));
    else
        painter.drawRect(image.rect());
    // The painter has to let go of the image before it is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

const QString& loadingPicture()
{
    // Drawn and encoded on first use, then shared by later boxes.
    static const QString p = picture(26, 26, 0xff7f9fbf);
    return p;
}
const QString& cancelPicture()
{
    static const QString p = picture(32, 32, 0xffc04040);
    return p;
}
const QString& refreshPicture()
{
    static const QString p = picture(32, 32, 0xff40a040);
    return p;
}
const QString& delimiterPicture()
{
    static const QString p = picture(64, 2, 0xffb0b0b0);
    return p;
}

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

namespace ReaderControls {

QString delimiterMarkup()
{
    return QStringLiteral("<img class='vq_reader_delim' src='%1' style='width:100%;'/>").arg(delimiterPicture());
}

QString boxId(bool top)
{
    return top ? QStringLiteral("vq_reader_top") : QStringLiteral("vq_reader_bottom");
}

QString boxMarkup(bool top)
{
    const QString side = top ? QStringLiteral("true") : QStringLiteral("false");
    // One arg call with all eight texts replaces the places in a single pass, so a percent sign
    // with a digit inside a translated text is not taken for a place. The failure text must stay
    // the first node of its row, since show rewrites that node.
    return QStringLiteral(
               "<div id='%1' style='text-align:center;'>"
               "<div><img src='%2' style='width:26px; vertical-align:middle;'/>%3"
               "<img class='vq_reader_cancel' src='%4' style='width:32px; height:32px;vertical-align:middle;' onclick='document.cancelLoadForReader(%5)'/></div>"
               "<div style='display:none;'>%6<img class='vq_reader_refresh' src='%7' style='width:32px; height:32px;vertical-align:middle;' "
               "onclick='document.reloadForReader(%5)'/></div>"
               "<div style='display:none;'>%8</div></div>")
        .arg(boxId(top), loadingPicture(), escaped(LocalizedStrings::smartReaderLoadingText()), cancelPicture(), side,
            escaped(LocalizedStrings::smartReaderFailedText()), refreshPicture(),
            escaped(top ? LocalizedStrings::smartReaderNoMoreTopText() : LocalizedStrings::smartReaderNoMoreBottomText()));
}

void show(QWebElement box, Row row, const QString& text)
{
    if (box.isNull())
        return;
    int i = 0;
    for (QWebElement r = box.firstChild(); !r.isNull(); r = r.nextSibling(), ++i) {
        const bool shown = i == int(row);
        r.setAttribute(QStringLiteral("style"), shown ? QString() : QStringLiteral("display:none;"));
        // A null text keeps the words in place, while an empty but non-null one would replace
        // them.
        if (shown && row == Row::Failed && !text.isNull())
            r.evaluateJavaScript(QStringLiteral("if (this.firstChild && this.firstChild.nodeType === 3) this.firstChild.data = %1;")
                                     .arg(scriptLiteral(text)));
    }
}

QString buttonClass(Button button)
{
    return button == Button::Cancel ? QStringLiteral("vq_reader_cancel") : QStringLiteral("vq_reader_refresh");
}

std::optional<ButtonHit> buttonAt(const QWebElement& element)
{
    Button button;
    if (element.hasClass(buttonClass(Button::Cancel)))
        button = Button::Cancel;
    else if (element.hasClass(buttonClass(Button::Refresh)))
        button = Button::Refresh;
    else
        return std::nullopt;
    // An element with a button's class outside both boxes, as a page might contain, is no hit.
    for (QWebElement box = element.parent(); !box.isNull(); box = box.parent()) {
        const QString id = box.attribute(QStringLiteral("id"));
        if (id == boxId(true) || id == boxId(false))
            return ButtonHit { button, id == boxId(true) };
    }
    return std::nullopt;
}

Row shownRow(const QWebElement& box)
{
    int i = 0;
    for (QWebElement r = box.firstChild(); !r.isNull(); r = r.nextSibling(), ++i) {
        // A missing attribute reads as empty too, which is how the loading row of fresh markup
        // counts as shown.
        if (r.attribute(QStringLiteral("style")).isEmpty())
            return Row(i);
    }
    return Row::Loading;
}

} // namespace ReaderControls
