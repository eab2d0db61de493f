/*
 * Spawns the openssl tool to build a short-lived CA and a server certificate signed by it.
 * runProgram starts one program and waits for it; make chains three runs whose files feed one
 * another.
 */
#include "tests/net/http/TestCertificates.h"
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace httptest {

int runProgram(const std::vector<std::string>& argv)
{
    // Quiet: the tools' chatter is not the test's output.
    const int null = open("/dev/null", O_RDWR);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : { 0, 1, 2 })
        posix_spawn_file_actions_adddup2(&actions, null, fd);
    // The pointers borrow from argv, which outlives the spawn; the list must end in a null
    // pointer.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(null);
    if (pid <= 0)
        return -1;
    int status = 0;
    // A program ended by a signal has no exit status and also gives -1.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// folder must end in a slash, as file names are appended to it directly. The order of the runs
// matters: the last signs the request from the second with the key and certificate from the first,
// and && stops at the first failure.
bool TestCertificates::make(const std::string& folder)
{
    caCert = folder + "ca.pem";
    serverCert = folder + "server.pem";
    serverKey = folder + "server.key";
    const std::string caKey = folder + "ca.key", csr = folder + "server.csr", ext = folder + "ext.cnf";
    if (FILE* f = std::fopen(ext.c_str(), "w")) {
        std::fputs("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n", f);
        std::fclose(f);
    }
    return runProgram({ "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out", caCert,
               "-days", "2", "-subj", "/CN=Loopback Test CA" }) == 0
        && runProgram({ "openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", serverKey, "-out", csr,
               "-subj", "/CN=127.0.0.1" }) == 0
        && runProgram({ "openssl", "x509", "-req", "-in", csr, "-CA", caCert, "-CAkey", caKey, "-CAcreateserial",
               "-out", serverCert, "-days", "2", "-extfile", ext }) == 0;
}

} // namespace httptest
