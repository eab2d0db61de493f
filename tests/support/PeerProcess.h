#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// A loopback peer from tests/peers/ run as a child process. start() waits for
// its "PORT <n>" line; the destructor stops it with SIGTERM and reaps it.
// The child's stdin is a pipe, so a peer that watches stdin also ends when the
// test binary dies.
class PeerProcess {
public:
    PeerProcess() = default;
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Runs `python3 tests/peers/<script> args...`. False (with error()) when
    // it cannot start or prints no port within 20 seconds.
    bool start(const std::string& script, const std::vector<std::string>& args = {});
    void stop();
    // Speaks to a peer another process started and stops (a journey's child
    // runs use the peer of the test's own process).
    void attach(int port) { m_port = port; }

    bool running() const { return m_pid > 0; }
    int port() const { return m_port; }
    // "http://127.0.0.1:<port><path>" ("https://" for a TLS peer)
    std::string url(const std::string& path = "/") const;
    const std::string& error() const { return m_error; }

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_port = 0;
    std::string m_error;

protected:
    std::string m_scheme = "http";
};

// The base HTTP peer (httpd.py) with a request log in `logPath`.
class HttpPeer : public PeerProcess {
public:
    // Serves `root` (default tests/fixtures) and the HTTP behaviours; extra
    // arguments go to httpd.py (for example {"--tls", cert, key}).
    bool start(const std::string& logPath, const std::string& root = {}, const std::vector<std::string>& extra = {});
    // The peer another process runs on `port`, logging to `logPath`.
    void attach(int port, const std::string& logPath)
    {
        PeerProcess::attach(port);
        m_logPath = logPath;
    }
    const std::string& logPath() const { return m_logPath; }
    // The JSON lines logged so far, one request each.
    std::vector<std::string> requests() const;

private:
    std::string m_logPath;
};

} // namespace testsupport
