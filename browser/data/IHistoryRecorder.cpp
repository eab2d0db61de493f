/*
 * Keeps the unowned pointer to the registered history recorder, null until one registers.
 */
#include "browser/data/IHistoryRecorder.h"

namespace {
IHistoryRecorder* g_recorder = nullptr;
}

IHistoryRecorder* IHistoryRecorder::standard()
{
    return g_recorder;
}

void IHistoryRecorder::setStandard(IHistoryRecorder* recorder)
{
    g_recorder = recorder;
}
