#include "engine/page/EngineTranslator.h"

#include "engine/page/LocalizedStrings.h"

#include <QCoreApplication>
#include <cstring>

namespace {

// The engine's source texts and the port's text for each.
struct EngineText {
    const char* source;
    QString (*text)();
};

const EngineText kTexts[] = {
    // Also the alternative text of image inputs (another disambiguation).
    { "Submit", LocalizedStrings::submitButtonDefaultLabel },
    { "Reset", LocalizedStrings::resetButtonDefaultLabel },
    { "Choose File", LocalizedStrings::fileButtonChooseFileLabel },
    { "No file selected", LocalizedStrings::fileButtonNoFileSelectedLabel },
};

// An empty translation falls back to the engine's English; a zero-width
// space draws nothing, as a missing key must.
const QChar kNothing(0x200B);

} // namespace

QString EngineTranslator::translate(const char* context, const char* sourceText, const char*, int) const
{
    if (!context || !sourceText || std::strcmp(context, "QWebPage") != 0)
        return QString();
    for (const EngineText& entry : kTexts) {
        if (std::strcmp(sourceText, entry.source) == 0) {
            const QString text = entry.text();
            return text.isEmpty() ? QString(kNothing) : text;
        }
    }
    return QString();
}

void EngineTranslator::install()
{
    static EngineTranslator* translator = nullptr;
    if (translator || !QCoreApplication::instance())
        return;
    translator = new EngineTranslator(QCoreApplication::instance());
    QCoreApplication::installTranslator(translator);
}
