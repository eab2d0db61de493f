#pragma once
#include "features/forms/FormRecord.h"
#include "foundation/thread/Timer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebElement>
#include <vector>

class CWebView;
class QNetworkRequest;
class QWebFrame;
class WebPageVq;

// Remembers log-in forms of one tab and fills them in again: a submitted
// form with one password field is saved, after the user agreed (FormSave
// 0), at once (1) or never (2), in its site's sealed file; the forms of a
// loaded page whose site has a file are filled from it, without change
// events. https pages are filled but never recorded. A child of the tab
// page. Engine thread only.
class FormAutoFillSave : public QObject {
    Q_OBJECT
public:
    // The tab's store, made on first use; null for pages of no window and
    // for the hidden companion page.
    static FormAutoFillSave* of(WebPageVq& page, bool create = true);
    // Registers the page hooks, the settings listener and the shell's road.
    static void install();
    // Every store forgets; the files go (any tab's command 89).
    static void clearAll();

    void setFormSave(int value) { m_formSave = value; }
    int formSave() const { return m_formSave; }

    // A submission of a form of the frame: true when it is held for the
    // save prompt (the navigation waits).
    bool willSubmitForm(QWebFrame* frame, const QNetworkRequest& request);
    // The prompt's answer: 1 saves; a held submission goes on either way.
    void answerSavePrompt(int answer);
    // The frame's forms are filled on the next turn when its site has a file.
    void fillPage(QWebFrame* frame);
    // A resubmission this store made itself passes once.
    bool takeResubmission(QWebFrame* frame);
    bool isHolding() const { return m_holding; }

private:
    struct Control {
        int index = 0;
        QString tag;
        QString type;
        QString key;
        QString value;
        bool textLike = false;
        bool password = false;
    };

    FormAutoFillSave(CWebView& window, WebPageVq& page);
    static std::vector<Control> controlsOf(const QWebElement& form);
    // The form's record; empty fields when it is no log-in form.
    static FormRecord recordOf(const QWebElement& form, const QUrl& frameUrl, bool requireLogin);
    void fillForms(Timer<FormAutoFillSave>*);
    void fillForm(const QWebElement& form, const QUrl& frameUrl);
    void saveRecord(Timer<FormAutoFillSave>*);

    CWebView& m_window;
    QPointer<WebPageVq> m_page;
    int m_formSave = 0;
    Timer<FormAutoFillSave> m_fillTimer;
    Timer<FormAutoFillSave> m_saveTimer;
    QList<QPointer<QWebFrame>> m_frames; // loaded since the last fill
    FormRecord m_pending;
    std::vector<FormRecord> m_records;
    bool m_holding = false;
    QPointer<QWebFrame> m_heldFrame;
    QWebElement m_heldForm;
    QPointer<QWebFrame> m_resubmitting;
};
