/*
 * Runs arriving bytes through the tokenizer and hands each finished token to the writer; unread
 * bytes and a half-read token wait in the members for the next feed.
 */
#include "hooks/documents/RecodedPageTranscoder.h"

RecodedPageTranscoder::RecodedPageTranscoder(const QByteArray& responseCharset, bool scriptsEnabled)
    : m_writer(responseCharset, scriptsEnabled)
{
}

QByteArray RecodedPageTranscoder::feed(const QByteArray& bytes)
{
    m_input.append(bytes);
    QByteArray out;
    while (m_tokenizer.nextToken(m_input))
        m_writer.write(m_tokenizer.takeToken(), out);
    return out;
}

QByteArray RecodedPageTranscoder::finish()
{
    m_input.close();
    return QByteArray();
}
