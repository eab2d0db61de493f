/*
 * Puts one pending text in front of the device's pasteboard and links both with Qt's clipboard. A
 * paste loads the clipboard and then triggers the page's own Paste action, with a flag that keeps
 * this from being taken for a copy.
 */
#include "port/glue/Pasteboard.h"

#include "platform/ui/controls/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWebPage>

Pasteboard& Pasteboard::generalPasteboard()
{
    static Pasteboard* instance = new Pasteboard; // the engine's to the end
    return *instance;
}

void Pasteboard::clear()
{
    m_pending = QString(QLatin1String(""));
}

void Pasteboard::writeSelection(QWebPage& page)
{
    const QString text = page.selectedText();
    if (!text.isEmpty())
        ui::Pasteboard::generalPasteboard().setString(text);
}

void Pasteboard::writePlainText(const QString& text)
{
    ui::Pasteboard::generalPasteboard().setString(text.isNull() ? QString(QLatin1String("")) : text);
}

void Pasteboard::writeURL(const QUrl& url)
{
    ui::Pasteboard::generalPasteboard().setURL(url);
}

void Pasteboard::setText(const QString& text)
{
    m_pending = text.isNull() ? QString(QLatin1String("")) : text;
    ui::Pasteboard::generalPasteboard().setString(m_pending);
}

QString Pasteboard::plainText() const
{
    // The write methods leave the pending text alone, so it wins over later copies until setText
    // or clear changes it.
    if (!m_pending.isEmpty())
        return m_pending;
    return ui::Pasteboard::generalPasteboard().string();
}

void Pasteboard::installClipboardBridge()
{
    // A second connection would copy each change twice. Without a GUI application the flag stays
    // clear, so a later call can still connect.
    if (m_bridged || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    m_bridged = true;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [this] { clipboardChanged(); });
}

void Pasteboard::clipboardChanged()
{
    if (m_settingClipboard)
        return; // our own paste preparation, not a copy
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty())
        writePlainText(text);
}

void Pasteboard::pasteInto(QWebPage& page)
{
    installClipboardBridge();
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Raised around setText so that clipboardChanged ignores a change signalled during that
        // call.
        m_settingClipboard = true;
        QGuiApplication::clipboard()->setText(plainText());
        m_settingClipboard = false;
    }
    page.triggerAction(QWebPage::Paste);
}
