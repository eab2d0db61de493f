/*
 * Clears a page's record for a new load, holding the lock just for the object fields.
 */
#include "browser/pages/WebProperty.h"

void WebProperty::reset()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_url = QString();
        m_title = QString();
        m_icon = nullptr;
    }
    m_state = 0;
    m_homePage = false;
    m_safeUrl = false;
    m_readMode = false;
    m_canSupportReadMode = false;
    m_progress = 0.0f;
}
