#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs tests/peers/vqproto.py with the arguments; its one output line, or a
// null array when it failed.
inline QByteArray runVqProto(const QStringList& arguments)
{
    QProcess process;
    process.start("python3", QStringList { QString(BRISENDA_SOURCE_DIR) + "/tests/peers/vqproto.py" } + arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput().trimmed();
}

inline QByteArray vqProtoHex(const QStringList& arguments)
{
    const QByteArray hex = runVqProto(arguments);
    return hex.isNull() ? QByteArray() : QByteArray::fromHex(hex);
}
