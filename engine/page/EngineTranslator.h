#pragma once
#include <QTranslator>

// The engine's own texts (button labels, the file-upload control) come from
// the "LocalStr" section instead of the engine's English: a translator for
// the context "QWebPage", installed on the engine thread at engine start.
// Texts without a key of ours keep the engine's wording.
class EngineTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }

    // Engine start step: installs the process's one translator (once).
    static void install();
};
