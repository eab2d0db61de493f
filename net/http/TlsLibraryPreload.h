#pragma once
#include <thread>

// The page engine asks the TLS library for its version when it sets up its
// first request, whatever the scheme (a file: page too), and Qt then loads and
// starts OpenSSL on the engine thread, in the first load's way. Made at
// start-up, this loads it on a short-lived thread of its own meanwhile; the
// engine's question then finds it loaded. Joined when destroyed.
class TlsLibraryPreload {
public:
    TlsLibraryPreload();
    ~TlsLibraryPreload();
    TlsLibraryPreload(const TlsLibraryPreload&) = delete;
    TlsLibraryPreload& operator=(const TlsLibraryPreload&) = delete;

private:
    std::thread m_thread;
};
