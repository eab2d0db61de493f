#pragma once
#include "foundation/thread/EngineCommandIds.h"
#include <QByteArray>
#include <QString>
#include <cstdint>

// Payload of engine command 65, the shell's answer to an ext hand-over; the
// dispatcher frees it. A null data array means the shell had no content.
struct ExtAnswerPayload {
    QByteArray data;
    QString location;
    int32_t code = 0;
    int32_t id = -1;
};

constexpr uint32_t kClearPluginDataCommand = ecmd::ClearPluginData;
constexpr uint32_t kExtAnswerCommand = ecmd::ExtAnswer;

// Registers engine commands 28 (clear the offline resource cache) and 65.
// Start-up calls it before the engine thread starts.
void registerExtEngineCommands();
