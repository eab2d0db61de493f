#pragma once
#include "hooks/documents/RecodedToken.h"

#include <QByteArray>
#include <QString>

struct UConverter;

// Writes recoded tokens as HTML that the engine's parser reads back as the
// same tokens. Until the page's charset is known (the response's, else the
// first meta declaration before body) the output is ASCII with numeric
// references; then it is that charset's bytes, references for what the
// charset cannot hold (\uXXXX in scripts, CSS escapes in styles).
class RecodedHtmlWriter {
public:
    RecodedHtmlWriter(const QByteArray& responseCharset, bool scriptsEnabled);
    ~RecodedHtmlWriter();
    RecodedHtmlWriter(const RecodedHtmlWriter&) = delete;
    RecodedHtmlWriter& operator=(const RecodedHtmlWriter&) = delete;

    void write(const RecodedToken& token, QByteArray& out);
    // The charset the output is in; empty while ASCII.
    const QByteArray& charset() const { return m_charset; }

    static bool isValidTagName(const QString& name);
    static bool isValidAttributeName(const QString& name);

private:
    enum class Context { Markup, Script, Style, OtherRawText };
    bool useCharset(const QByteArray& name);
    void encode(const QString& text, Context context, QByteArray& out);
    void writeStartTag(const RecodedToken& token, QByteArray& out);
    void writeRawText(const QString& text, QByteArray& out);

    UConverter* m_converter = nullptr;
    QByteArray m_charset;
    bool m_charsetDone = false;
    bool m_scriptsEnabled;
    QString m_rawTextElement; // lower-case name while inside a raw-text element
};
