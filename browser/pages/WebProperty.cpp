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
    m_bHomePage = false;
    m_bSafeUrl = false;
    m_bReadMode = false;
    m_bCanSupportReadMode = false;
    m_fProgress = 0.0f;
}
