#include "net/http/TlsLibraryPreload.h"

#include <QSslSocket>

TlsLibraryPreload::TlsLibraryPreload()
    // Qt loads and starts the library under its own locks: a question from
    // another thread meanwhile waits for it rather than loading it twice.
    : m_thread([] { QSslSocket::supportsSsl(); })
{
}

TlsLibraryPreload::~TlsLibraryPreload()
{
    if (m_thread.joinable())
        m_thread.join();
}
