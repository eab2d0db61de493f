/*
 * Starts and stops the helper processes of the HTTP tests. The constructor launches the Python
 * peer with pipes on its stdin and stdout, then blocks until it prints its port; the destructor
 * closes stdin, which tells the peer to stop, and waits for it. The same spawn helper runs openssl
 * to make a throwaway CA and a server certificate. Failures show as a port of 0, an exit status of
 * -1 or a false from make(), without exceptions.
 */
#include "tests/net/http/LoopbackPeer.h"
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace httptest {

namespace {

// Looks the program up in PATH and answers its pid, or -1 when it did not start. A negative
// descriptor leaves that stream as the parent has it. The caller still owns the descriptors it
// passes.
pid_t spawn(const std::vector<std::string>& argv, int stdinFd, int stdoutFd, int stderrFd = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 does not inherit close-on-exec, so the child keeps its streams while
    // the original pipe ends close.
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    if (stderrFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // The argument array must end with a null pointer. Its entries point into argv, which outlives
    // the call.
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

} // namespace

LoopbackPeer::LoopbackPeer(const std::vector<std::string>& extraArgs)
{
    int in[2], out[2];
    // Close-on-exec, or the peer would hold its own stdin open and never see EOF.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        return;
    // The system interpreter: a shim in PATH may cost seconds per start.
    std::vector<std::string> argv { access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3", std::string(BRISENDA_SOURCE_DIR) + "/tests/peers/http_behaviours.py" };
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    m_tls = !extraArgs.empty() && extraArgs[0] == "--tls";
    m_pid = spawn(argv, in[0], out[1]);
    // The parent gives up the child's ends. While it held out[1], a peer that died early would
    // give no end of file and the read below would hang.
    close(in[0]);
    close(out[1]);
    m_stdin = in[1];
    FILE* reader = fdopen(out[0], "r");
    // One line such as "PORT 40123" is expected. If it is missing or different the port stays 0,
    // and running() answers false.
    char line[64] = {};
    if (m_pid > 0 && reader && fgets(line, sizeof line, reader))
        std::sscanf(line, "PORT %d", &m_port);
    if (reader)
        fclose(reader);
}

LoopbackPeer::~LoopbackPeer()
{
    // The peer reads this as end of file and stops.
    if (m_stdin >= 0)
        close(m_stdin);
    if (m_pid > 0) {
        int status = 0;
        // 200 polls of 10 ms each. A peer still alive after that is killed and then waited for, so
        // no zombie is left.
        for (int i = 0; i < 200; ++i) { // up to 2 s for an orderly stop
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
                return;
            usleep(10000);
        }
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
    }
}

std::string LoopbackPeer::url(const std::string& path) const
{
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

int runProgram(const std::vector<std::string>& argv)
{
    // Quiet: the tools' chatter is not the test's output.
    const int null = open("/dev/null", O_RDWR);
    const pid_t pid = spawn(argv, null, null, null);
    close(null);
    if (pid <= 0)
        return -1;
    int status = 0;
    // A program ended by a signal has no exit status and counts as -1.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool TestCertificates::make(const std::string& folder)
{
    // Names are appended directly, so the folder must end with a separator.
    caCert = folder + "ca.pem";
    serverCert = folder + "server.pem";
    serverKey = folder + "server.key";
    const std::string caKey = folder + "ca.key", csr = folder + "server.csr", ext = folder + "ext.cnf";
    if (FILE* f = std::fopen(ext.c_str(), "w")) {
        // The alternative names matter because clients check the address they connect to against
        // them.
        std::fputs("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n", f);
        std::fclose(f);
    }
    // The order is fixed: the last step signs the request from the second with the CA from the
    // first. The first failure stops the chain.
    return runProgram({ "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out", caCert,
               "-days", "2", "-subj", "/CN=Loopback Test CA" }) == 0
        && runProgram({ "openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", serverKey, "-out", csr,
               "-subj", "/CN=127.0.0.1" }) == 0
        && runProgram({ "openssl", "x509", "-req", "-in", csr, "-CA", caCert, "-CAkey", caKey, "-CAcreateserial",
               "-out", serverCert, "-days", "2", "-extfile", ext }) == 0;
}

} // namespace httptest
