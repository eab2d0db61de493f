#pragma once
#include "browserdata/history/HistoryRecord.h"
#include "browserdata/history/IHistoryWriteBehind.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

using HistoryList = std::vector<std::unique_ptr<HistoryRecord>>;

// One file of the history format ("history", "recent_history",
// "readmode_history"): UTF-8, CR LF lines, a header line, then three lines a
// record: name, url, and count ";" time. Reads never create the file; every
// write replaces it whole, so a failed write leaves the previous file. With a
// write-behind, write() hands the bytes over and answers true; reads and the
// writes made at once wait for what was handed over first.
class HistoryFile {
public:
    static constexpr const char* kHeader = "[Hisotry ver=1.0]\r\n";

    explicit HistoryFile(const QString& path);

    const QString& path() const { return m_path; }

    // Appends up to maxRecords records, in file order, each classified
    // against now. The first line is skipped; an empty first line, the end of
    // the file or a malformed record ends the reading. False only when the
    // file exists and cannot be opened.
    bool read(int maxRecords, double now, HistoryList& out) const;

    // Not owned; null writes at once.
    void setWriteBehind(IHistoryWriteBehind* writeBehind) { m_writeBehind = writeBehind; }

    // The header, then every record in order.
    bool write(const HistoryList& records) const;
    // As write, at once whatever the write-behind, so its result is known.
    bool writeNow(const HistoryList& records) const;
    // An empty file of 0 bytes, at once.
    bool writeEmpty() const;

    // The bytes of one record, time printed as "%.100lg" in the C locale.
    static QByteArray recordBytes(const HistoryRecord& record);
    // The time text of a record: the exact decimal value of the double with
    // at most 100 significant digits and no trailing zeros.
    static QByteArray formatTime(double time);
    // The leading number of the text, as strtod reads it in the C locale; 0
    // when there is none.
    static double parseTime(const QByteArray& text);

private:
    static QByteArray fileBytes(const HistoryList& records);
    void settle() const;

    QString m_path;
    IHistoryWriteBehind* m_writeBehind = nullptr;
};
