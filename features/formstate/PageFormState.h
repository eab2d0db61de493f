#pragma once
#include <QMap>
#include <QString>
#include <QWebElement>
#include <functional>

class QWebFrame;

// What a page in the proxy's data mode tells the proxy when one of its
// script handlers led to a request: its controls' values by element id, the
// acted-on element and event ("s1.click"), and in reader mode the page
// information of the reader page acted on. Reads the document only (also
// with scripts off). Engine thread.
class PageFormState {
public:
    // uploadRef: the owner's upload reference, read at each collection.
    explicit PageFormState(const QString& uploadRef);

    struct Action {
        QWebElement element; // null: no handler ran
        QString eventType;
    };
    // Refills the pieces from the frame's document; false when the acted-on
    // element has no id on itself or an ancestor (the request must not go).
    // In reader mode only the reader page holding the element counts, with
    // readerPageInfo(container id).
    bool collect(QWebFrame* frame, const Action& action, bool readerMode = false,
        const std::function<QString(const QString&)>& readerPageInfo = {});

    const QMap<QString, QString>& controls() const { return m_controls; }
    const QMap<QString, QString>& clientActions() const { return m_clientActions; }
    const QString& pageInfo() const { return m_pageInfo; }

private:
    const QString& m_uploadRef;
    QMap<QString, QString> m_controls;
    QMap<QString, QString> m_clientActions;
    QString m_pageInfo;
};
