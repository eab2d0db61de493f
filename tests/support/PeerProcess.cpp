/*
 * Runs a Python script as a child process and learns its loopback port from what it prints.
 * start() joins the child to two pipes: its stdout is read until a line ends and then closed,
 * while the write end of its stdin stays open in m_stdin until stop(). url() needs the port that
 * start() or attach() has set. HttpPeer chooses the arguments and scheme for httpd.py and reads
 * its request log back from disk.
 */
#include "tests/support/PeerProcess.h"

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

PeerProcess::~PeerProcess()
{
    stop();
}

bool PeerProcess::start(const std::string& script, const std::vector<std::string>& args)
{
    stop();
    m_error.clear();
    int out[2], in[2];
    // Close-on-exec keeps a later child from inheriting this peer's stdin write end, which would
    // hide end of file from it. dup2 clears the flag on the copies the child needs.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) {
        m_error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    std::string path = std::string(BRISENDA_SOURCE_DIR) + "/tests/peers/" + script;
    // The system interpreter when there is one: a version shim in PATH costs
    // a fraction of a second per start, and tests start many peers.
    const char* python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    std::vector<std::string> argv { python, "-u", path };
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // The pointers lead into argv's strings, so argv must stay unchanged until the exec.
    for (auto& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);

    pid_t pid = ::fork();
    if (pid < 0) {
        m_error = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(in[0], STDIN_FILENO);
        ::execvp(python, cargv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(in[0]);
    m_pid = pid;
    m_stdin = in[1];

    // Read the "PORT <n>" line.
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos) {
        // The deadline is fixed once, so partial output does not extend the wait: after 3 seconds,
        // about 17000 ms are left.
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        pollfd p { out[0], POLLIN, 0 };
        if (left <= 0 || ::poll(&p, 1, left) <= 0)
            break;
        char buffer[256];
        ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        line.append(buffer, size_t(n));
    }
    ::close(out[0]);
    // A child whose exec failed exits with 127 and closes the pipe, so the read ends with an empty
    // line and lands here.
    if (line.rfind("PORT ", 0) != 0) {
        m_error = "peer " + script + " printed no port: " + line;
        stop();
        return false;
    }
    m_port = std::atoi(line.c_str() + 5);
    return m_port > 0;
}

void PeerProcess::stop()
{
    // Also guards kill(): a pid of -1 would signal every process the user may signal. An attached
    // peer has no pid and only loses its port.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        // A peer that does not leave within five seconds is killed: the
        // caller may hold the connection it waits on.
        for (int i = 0; i < 500 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
            ::usleep(10000);
        // If the loop already reaped the child, this call returns -1, not 0, and the kill is
        // skipped.
        if (::waitpid(m_pid, &status, WNOHANG) == 0) {
            std::fprintf(stderr, "peer %d did not stop; killed\n", int(m_pid));
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
    }
    if (m_stdin >= 0) {
        ::close(m_stdin);
        m_stdin = -1;
    }
    m_port = 0;
}

std::string PeerProcess::url(const std::string& path) const
{
    return m_scheme + "://127.0.0.1:" + std::to_string(m_port) + path;
}

bool HttpPeer::start(const std::string& logPath, const std::string& root, const std::vector<std::string>& extra)
{
    m_logPath = logPath;
    // Reset on each start, so a restart without --tls does not keep "https".
    m_scheme = "http";
    for (const std::string& arg : extra) {
        if (arg == "--tls")
            m_scheme = "https";
    }
    std::vector<std::string> args { "--log", logPath };
    if (!root.empty()) {
        args.push_back("--root");
        args.push_back(root);
    }
    args.insert(args.end(), extra.begin(), extra.end());
    return PeerProcess::start("httpd.py", args);
}

std::vector<std::string> HttpPeer::requests() const
{
    std::vector<std::string> lines;
    std::ifstream in(m_logPath);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

} // namespace testsupport
