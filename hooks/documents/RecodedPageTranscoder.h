#pragma once
#include "hooks/documents/RecodedHtmlWriter.h"
#include "hooks/documents/SegmentedByteString.h"
#include "hooks/documents/VqHTMLTokenizer.h"

#include <QByteArray>

// A recoded page's body as HTML: bytes go in as they arrive, the HTML of
// every token completed so far comes out. A token cut off by the end of the
// data is dropped.
class RecodedPageTranscoder {
public:
    RecodedPageTranscoder(const QByteArray& responseCharset, bool scriptsEnabled);

    QByteArray feed(const QByteArray& bytes);
    QByteArray finish();
    const QByteArray& charset() const { return m_writer.charset(); }

private:
    SegmentedByteString m_input;
    VqHTMLTokenizer m_tokenizer;
    RecodedHtmlWriter m_writer;
};
