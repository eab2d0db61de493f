#pragma once
#include <QString>
#include <QUrl>

class QWebPage;

// The engine's pasteboard: one pending text beside the device's general
// pasteboard (ui::Pasteboard). The engine's editor copies through QClipboard
// on the engine thread; the bridge installed here carries every change of
// that clipboard to the general pasteboard, and a paste first puts the
// pasteboard's text on the clipboard. Engine thread only.
class Pasteboard {
public:
    static Pasteboard& generalPasteboard();

    // The pending text becomes empty; the general pasteboard is untouched.
    void clear();
    // The page's selected text as plain text, when there is any.
    void writeSelection(QWebPage& page);
    void writePlainText(const QString& text);
    void writeURL(const QUrl& url);
    // Text handed over by the shell: pending, and on the general pasteboard.
    void setText(const QString& text);
    // The pending text when not empty, else the general pasteboard's (null
    // when it holds none).
    QString plainText() const;

    // Copies of the engine's own clipboard reach the general pasteboard.
    // Needs the engine's application; safe to call more than once.
    void installClipboardBridge();
    // Pastes plainText() into the page's focused field through the editor.
    void pasteInto(QWebPage& page);

private:
    Pasteboard() = default;
    void clipboardChanged();

    QString m_pending;
    bool m_bridged = false;
    bool m_settingClipboard = false;
};
