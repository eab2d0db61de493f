#pragma once
#include "hooks/documents/RecodedDictionaries.h"
#include "hooks/documents/RecodedToken.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

class SegmentedByteString;

// Reads the recoded page format from a byte input. Its state, the pending
// string form, the DOCTYPE step and a partly read string survive between
// calls, so a token may be split over any number of network chunks.
class VqHTMLTokenizer {
public:
    VqHTMLTokenizer();

    // True when a complete token is in token(); false when more bytes are
    // needed (what was read so far stays).
    bool nextToken(SegmentedByteString& input);
    const RecodedToken& token() const { return m_token; }
    RecodedToken takeToken();
    // An unknown string form stops the tokenizer for good.
    bool isStalled() const { return m_stalled; }
    int state() const { return m_state; }

private:
    bool step(SegmentedByteString& input);
    bool readTokenStart(SegmentedByteString& input);
    bool readAttribute(SegmentedByteString& input);
    bool readAttributeValue(SegmentedByteString& input);
    bool readDoctype(SegmentedByteString& input);
    // True once the string has ended into dest; progress tells whether any
    // byte was consumed.
    bool readString(SegmentedByteString& input, QString& dest, bool& progress);
    QString* valueTarget();

    RecodedToken m_token;
    int m_state = 0;
    uint8_t m_pendingForm = 0;
    int m_doctypeStep = 0;
    recoded::ValueKind m_kind = recoded::ValueKind::None;
    int m_attributeCode = 0;
    bool m_dropAttribute = false;
    bool m_complete = false;
    bool m_stalled = false;
    QByteArray m_utf8;
};
