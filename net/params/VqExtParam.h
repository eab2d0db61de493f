#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

struct PageBusinessConfig;

// One extension parameter: a code, the value sent for it and the domains it
// may go to. Records of pages carry a check value and the page's host;
// records of the server carry neither.
struct VqExtParam {
    QString code;
    QString val;
    QString chk;
    QString doms;
    QString name;
};

// The codes the client fills itself; no record may use any text of it.
extern const char kBuiltInParamCodes[];

// Reads "code=...;val=...;chk=...;doms=..." (keys in any case and order).
// fromPage: the text is Base64 of the record XOR the pages' 4-byte key, and
// its check must hold. False for anything missing, a built-in code or a
// failed check.
bool parseExtParam(const QString& name, const QString& text, VqExtParam& record, bool fromPage, const PageBusinessConfig& config);
// The signed decimal check of code + name with the configured hash.
QString extParamCheck(const QString& code, const QString& name, const PageBusinessConfig& config);
// The text a record is kept as in the extension file.
QString extParamLine(const VqExtParam& record);
