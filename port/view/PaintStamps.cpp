#include "port/view/PaintStamps.h"

#include <algorithm>

void PaintStamps::paintEnded(uint64_t paint)
{
    if (!m_markContext)
        m_markContext = std::make_unique<QObject>();
    // Queued like the engine's notices, so it comes after those raised so far.
    QMetaObject::invokeMethod(m_markContext.get(), [state = m_state, paint] {
        state->marked = std::max(state->marked, paint);
    }, Qt::QueuedConnection);
}
