#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// The lines of a file's bytes, each read whole (no line buffer cuts them); a
// byte-order mark in front of a line longer than 3 bytes is skipped. The
// text after the last line feed is a line only when not empty.
class WholeLineReader {
public:
    enum class CarriageReturn { Keep, Drop };

    explicit WholeLineReader(const QByteArray& bytes, CarriageReturn cr = CarriageReturn::Keep)
        : m_lines(bytes.split('\n'))
        , m_cr(cr)
    {
        if (!m_lines.isEmpty() && m_lines.last().isEmpty())
            m_lines.removeLast();
    }
    bool next(QString& out)
    {
        if (m_at >= m_lines.size())
            return false;
        QByteArray line = m_lines.at(m_at++);
        if (line.size() > 3 && line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3);
        if (m_cr == CarriageReturn::Drop && line.endsWith('\r'))
            line.chop(1);
        out = QString::fromUtf8(line);
        return true;
    }
    bool nextInt(int& out)
    {
        QString text;
        if (!next(text))
            return false;
        bool ok = false;
        out = text.trimmed().toInt(&ok);
        return ok;
    }
    bool skip(int n)
    {
        QString ignored;
        for (int i = 0; i < n; ++i) {
            if (!next(ignored))
                return false;
        }
        return true;
    }

private:
    QList<QByteArray> m_lines;
    CarriageReturn m_cr;
    int m_at = 0;
};
