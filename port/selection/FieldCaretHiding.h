#pragma once
#include <QString>
#include <QWebElement>

class QWebPage;

// Hides the engine's caret in the focused field while free copy shows its
// own decorations. The engine has no caret colour of its own: the caret
// takes the field's text colour, while the text is drawn in its fill
// colour. So the text colour goes transparent with the fill colour kept,
// and the field's own style attribute comes back on show(). Engine thread only.
class FieldCaretHiding {
public:
    void hide(QWebPage& page);
    void show();
    bool hidden() const { return !m_field.isNull(); }

private:
    QWebElement m_field;
    QString m_style;
    bool m_hadStyle = false;
};
