/*
 * Finds the charset a recoded page declares for itself. The caller passes one token after another
 * to sniffCharset and has to keep the done flag between calls, because it ends the search.
 */
#include "hooks/documents/RecodedCharsetSniff.h"

namespace recoded {

QByteArray charsetFromContent(const QString& content)
{
    QByteArray value;
    value.reserve(content.size());
    // Each UTF-16 unit becomes one byte, and '?' stands in for units above U+00FF, so none of them
    // can pass for a letter of "charset" or a quote.
    for (QChar c : content)
        value.append(c.unicode() > 0xFF ? '?' : char(c.unicode()));
    if (value.size() < 7)
        return QByteArray();
    const int at = value.toLower().indexOf("charset");
    if (at < 0)
        return QByteArray();
    // Skipped: U+0000..U+0020 and U+0080..U+00FF (signed bytes at most 0x20).
    auto skippable = [](char c) { return static_cast<signed char>(c) <= 0x20; };
    // In "text/html; charset=gbk" the word starts at 11, so i is 18, on the '='. The value then
    // runs from 19 to the end and gives "gbk".
    int i = at + 7;
    while (i < value.size() && skippable(value[i]))
        ++i;
    if (i >= value.size() || value[i] != '=')
        return QByteArray();
    ++i;
    while (i < value.size() && (skippable(value[i]) || value[i] == '"' || value[i] == '\''))
        ++i;
    int end = i;
    while (end < value.size() && value[end] != ' ' && value[end] != '"' && value[end] != '\'' && value[end] != ';'
        && value[end] != '>')
        ++end;
    // Empty when nothing follows the '='; sniffCharset then goes on to the next attribute.
    return value.mid(i, end - i);
}

QByteArray sniffCharset(const RecodedToken& token, bool& done)
{
    if (done)
        return QByteArray();
    const bool tag = token.type == RecodedToken::Type::StartTag || token.type == RecodedToken::Type::EndTag;
    if (!tag)
        return QByteArray();
    // The end tag of body stops the search just as the start tag does.
    if (token.name == QLatin1String("body")) {
        done = true;
        return QByteArray();
    }
    if (token.name != QLatin1String("meta") || token.type != RecodedToken::Type::StartTag)
        return QByteArray();
    for (const auto& attribute : token.attributes) {
        QByteArray charset;
        if (attribute.name == QLatin1String("content"))
            charset = charsetFromContent(attribute.value);
        else if (attribute.name.compare(QLatin1String("charset"), Qt::CaseInsensitive) == 0)
            charset = attribute.value.trimmed().toLatin1(); // the engine reads this form too
        if (!charset.isEmpty()) {
            done = true;
            return charset;
        }
    }
    return QByteArray();
}

} // namespace recoded
