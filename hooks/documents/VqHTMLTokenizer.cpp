/*
 * Turns the recoded byte format into tokens with a state machine. nextToken() calls step() until a
 * token is complete or the bytes run short, and step() goes on from m_state. A start tag passes
 * from TokenStart, perhaps through StartTagName, to AttributeCode, and from there to its values
 * and back until code 0 ends it. Strings go through readString(), which remembers its own form
 * between calls. A step that returns false consumed nothing more, and that stops the loop while
 * too few bytes are buffered.
 */
#include "hooks/documents/VqHTMLTokenizer.h"

#include "hooks/documents/SegmentedByteString.h"

#include <QTextCodec>
#include <QtDebug>

using recoded::ValueKind;

namespace {

// TokenStart must stay 0, the value m_state starts with.
enum State {
    TokenStart = 0,
    AttributeCode = 1,
    AttributeValue = 2,
    Text = 3,
    StartTagName = 4,
    EndTagNameOrText = 5,
    AttributeName = 6,
    Doctype = 9,
};

// Strict: any malformed or cut-off sequence makes the whole string empty.
QString decodeUtf8Strictly(const QByteArray& bytes)
{
    QTextCodec* codec = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    QString text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return QString();
    return text;
}

} // namespace

VqHTMLTokenizer::VqHTMLTokenizer()
{
    // Builds the shared dictionaries on first construction.
    (void)recoded::tagName(0);
}

RecodedToken VqHTMLTokenizer::takeToken()
{
    RecodedToken taken = std::move(m_token);
    // A moved-from token may hold leftovers, so it is cleared. m_state is left alone, and reading
    // goes on with the next token.
    m_token.clear();
    m_complete = false;
    return taken;
}

bool VqHTMLTokenizer::nextToken(SegmentedByteString& input)
{
    m_complete = false;
    bool progress = true;
    // Bytes can remain although nothing can be read, as with one byte of a two-byte number, so
    // progress is checked besides isEmpty(). A token that ends on the last buffered byte leaves
    // the loop and is reported by the return below it.
    while (!m_stalled && !input.isEmpty() && progress) {
        if (m_complete)
            return true;
        progress = step(input);
    }
    return m_complete;
}

bool VqHTMLTokenizer::step(SegmentedByteString& input)
{
    bool progress = false;
    switch (m_state) {
    case TokenStart:
        return readTokenStart(input);
    case AttributeCode:
        return readAttribute(input);
    case AttributeValue:
        return readAttributeValue(input);
    case Text:
        m_token.type = RecodedToken::Type::Character;
        m_state = EndTagNameOrText;
        [[fallthrough]];
    case EndTagNameOrText: {
        // The type was set by the start byte or by the Text case above, and it still holds when
        // the string resumes in a later chunk.
        QString& dest = m_token.type == RecodedToken::Type::Character ? m_token.data : m_token.name;
        if (readString(input, dest, progress)) {
            m_complete = true;
            m_state = TokenStart;
            return true;
        }
        return progress;
    }
    case StartTagName:
        if (readString(input, m_token.name, progress)) {
            m_state = AttributeCode;
            m_kind = ValueKind::None;
            return true;
        }
        return progress;
    case AttributeName:
        if (readString(input, m_token.attributes.back().name, progress)) {
            // A name spelled out in the stream has no dictionary kind; its value is read as a
            // string.
            m_kind = ValueKind::String;
            m_state = AttributeValue;
            return true;
        }
        return progress;
    case Doctype:
        return readDoctype(input);
    }
    return false;
}

bool VqHTMLTokenizer::readTokenStart(SegmentedByteString& input)
{
    uint8_t t = 0;
    if (!input.readByte(t))
        return false;
    // These start bytes carry no token and are skipped; true counts the byte as progress, so the
    // loop goes on.
    if (t == 0 || t == 127 || t == 128)
        return true;
    // readString() appends for forms A and B, so the fields must be empty before a new token is
    // read.
    m_token.clear();
    if (t == 1) {
        m_state = Text;
    } else if (t == 2 || t == 126) {
        m_token.type = RecodedToken::Type::StartTag;
        m_state = StartTagName;
    } else if (t == 89) {
        m_token.type = RecodedToken::Type::Doctype;
        m_doctypeStep = 0;
        m_state = Doctype;
    } else if (t < 126) {
        m_token.type = RecodedToken::Type::StartTag;
        m_token.name = recoded::tagName(t);
        m_kind = ValueKind::None;
        m_state = AttributeCode;
    } else if (t == 254) {
        m_token.type = RecodedToken::Type::EndTag;
        m_state = EndTagNameOrText;
    } else {
        m_token.type = RecodedToken::Type::EndTag;
        // Dictionary end tags are the start tag's code plus 128: 131 closes what 3 opens. No
        // attributes are read for them, so the token is complete at once.
        m_token.name = recoded::tagName(t - 128);
        m_complete = true;
    }
    return true;
}

bool VqHTMLTokenizer::readAttribute(SegmentedByteString& input)
{
    uint8_t a = 0;
    if (!input.readByte(a))
        return false;
    m_attributeCode = a;
    if (a == 0) {
        m_complete = true;
        m_state = TokenStart;
        return true;
    }
    m_dropAttribute = false;
    m_token.attributes.push_back({});
    if (a == 254) {
        m_state = AttributeName;
        return true;
    }
    if (a >= 152) {
        // Undefined codes: the value is read by the previous attribute's kind
        // so the stream stays in step, then the nameless attribute is dropped.
        m_dropAttribute = true;
    } else {
        m_token.attributes.back().name = recoded::attributeName(a);
        m_kind = recoded::valueKind(a);
    }
    // No value bytes follow for these kinds, so the state stays AttributeCode and the next byte is
    // another code.
    if (m_kind == ValueKind::None || m_kind == ValueKind::Empty) {
        if (m_dropAttribute || m_token.attributes.back().name.isEmpty())
            m_token.attributes.pop_back();
        return true;
    }
    m_state = AttributeValue;
    return true;
}

QString* VqHTMLTokenizer::valueTarget()
{
    return &m_token.attributes.back().value;
}

bool VqHTMLTokenizer::readAttributeValue(SegmentedByteString& input)
{
    QString& value = *valueTarget();
    bool done = false;
    bool progress = false;
    switch (m_kind) {
    case ValueKind::Enumerated: {
        uint8_t v = 0;
        if (!input.readByte(v))
            return false;
        // For code 45 the byte is itself the character, so 0x61 gives "a"; other codes look the
        // byte up in the dictionary.
        if (m_attributeCode == 45)
            value = QString(QChar(v));
        else
            value = recoded::enumeratedValue(m_attributeCode, v);
        done = progress = true;
        break;
    }
    case ValueKind::Number: {
        // As the format's reader: a third byte must be buffered behind the two.
        uint16_t n = 0;
        if (input.bufferedCount() <= 2 || !input.readUInt16LE(n))
            return false;
        value = QString::number(n);
        done = progress = true;
        break;
    }
    case ValueKind::Colour: {
        uint32_t c = 0;
        if (input.bufferedCount() < 5 || !input.readUInt32LE(c))
            return false;
        // Only a value of zero in all four bytes is transparent; otherwise the top byte is masked
        // off. The bytes 33 66 99 FF read as 0xFF996633 and give "#996633".
        value = c == 0 ? QStringLiteral("#transparent")
                       : QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
        done = progress = true;
        break;
    }
    case ValueKind::String:
        done = readString(input, value, progress);
        break;
    default:
        done = progress = true;
        break;
    }
    if (done) {
        // Dropped only now, because the value's bytes had to be consumed first to reach the next
        // attribute code.
        if (m_dropAttribute || m_token.attributes.back().name.isEmpty())
            m_token.attributes.pop_back();
        m_state = AttributeCode;
    }
    return progress;
}

bool VqHTMLTokenizer::readDoctype(SegmentedByteString& input)
{
    m_token.type = RecodedToken::Type::Doctype;
    // Step 0 occurs only on entry, so the fields are cleared once per DOCTYPE and a resumed string
    // keeps what it has.
    if (m_doctypeStep == 0) {
        m_token.name.clear();
        m_token.publicIdentifier.clear();
        m_token.systemIdentifier.clear();
        m_doctypeStep = 1;
    }
    QString* targets[] = {&m_token.name, &m_token.publicIdentifier, &m_token.systemIdentifier};
    bool progress = false;
    if (!readString(input, *targets[m_doctypeStep - 1], progress))
        return progress;
    // Steps 1 to 3 stand for the name, the public and the system identifier. An unfinished string
    // returns above with the step unchanged, so the next call fills the same target.
    if (++m_doctypeStep > 3) {
        m_doctypeStep = 0;
        m_complete = true;
        m_state = TokenStart;
    }
    return true;
}

bool VqHTMLTokenizer::readString(SegmentedByteString& input, QString& dest, bool& progress)
{
    progress = false;
    // Zero means no string is open. Otherwise a string begun in an earlier call goes on, and its
    // form byte must not be read again.
    if (m_pendingForm == 0) {
        if (!input.readByte(m_pendingForm))
            return false;
        progress = true;
        if (m_pendingForm != 'A' && m_pendingForm != 'B' && m_pendingForm != 'C') {
            qWarning("recoded page: unknown string form %d; the rest is not parsed", int(m_pendingForm));
            m_stalled = true;
            return false;
        }
        m_utf8.clear();
    }
    uint8_t b = 0;
    switch (m_pendingForm) {
    case 'A':
        while (input.readByte(b)) {
            progress = true;
            if (b == 0xFF) {
                m_pendingForm = 0;
                return true;
            }
            // Each byte is one code unit, U+0000 to U+00FE, since 0xFF ends the string.
            dest.append(QChar(b));
        }
        return false;
    case 'B':
        // The terminator needs a third buffered byte behind it, as the format's reader.
        while (input.bufferedCount() > 2) {
            // Little-endian: 2D 4E is U+4E2D. An odd byte stays in the input until its partner
            // arrives.
            uint16_t unit = 0;
            input.readUInt16LE(unit);
            progress = true;
            if (unit == 0xFFFF) {
                m_pendingForm = 0;
                return true;
            }
            dest.append(QChar(unit));
        }
        return false;
    case 'C':
        while (input.readByte(b)) {
            progress = true;
            if (b == 0xFF) {
                // Decoding waits for the end because a character's bytes may be split between
                // chunks. 0xFF never occurs in UTF-8, so it can mark the end.
                dest = decodeUtf8Strictly(m_utf8);
                m_utf8.clear();
                m_pendingForm = 0;
                return true;
            }
            m_utf8.append(char(b));
        }
        return false;
    }
    return false;
}
