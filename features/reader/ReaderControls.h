#pragma once
#include <QString>
#include <QWebElement>
#include <optional>

// The control box above or below the reader's pages: a loading row (with
// a cancel button), a failure row (with a refresh button) and an end row,
// one shown at a time; and the delimiter between pages. Pictures are
// "data:" addresses: a web page cannot load the browser's own.
namespace ReaderControls {

enum class Row { Loading, Failed, End };

QString delimiterMarkup();
// The box of a side, its id "vq_reader_top" or "vq_reader_bottom".
QString boxMarkup(bool top);
QString boxId(bool top);
enum class Button { Cancel, Refresh };
QString buttonClass(Button button);
struct ButtonHit {
    Button button;
    bool top;
};
// The button an element is, and the box it lies in.
std::optional<ButtonHit> buttonAt(const QWebElement& element);
// Shows one row of a box; text replaces the failure row's text when given.
void show(QWebElement box, Row row, const QString& text = QString());
// The row a box shows.
Row shownRow(const QWebElement& box);

} // namespace ReaderControls
