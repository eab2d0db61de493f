#pragma once
#include <string>
#include <vector>
#include <sys/types.h>

namespace httptest {

// Runs tests/peers/http_behaviours.py on a free loopback port for the
// object's lifetime; closing its stdin stops it.
class LoopbackPeer {
public:
    explicit LoopbackPeer(const std::vector<std::string>& extraArgs = {});
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    bool running() const { return m_port > 0; }
    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" + path (or https with a TLS peer).
    std::string url(const std::string& path) const;

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_port = 0;
    bool m_tls = false;
};

// Runs a program (no shell) and answers its exit status, -1 when it could not run.
int runProgram(const std::vector<std::string>& argv);

// A test CA and a server certificate for 127.0.0.1 and localhost, made with
// openssl into `folder`.
struct TestCertificates {
    std::string caCert, serverCert, serverKey;
    bool make(const std::string& folder);
};

} // namespace httptest
