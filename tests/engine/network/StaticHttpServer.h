/*
 * Runs a python3 child for the lifetime of the object. The constructor blocks until the child has
 * printed its port or closed its output, so afterwards port() gives either the port or 0 for a
 * failed start.
 */
#pragma once
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// A plain file server on loopback (Python's standard one) over a folder. It
// tells its port on its first output line, so nothing waits by guessing.
class StaticHttpServer {
public:
    explicit StaticHttpServer(const std::string& folder)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0x1 /* O_WRONLY */, 0);
        // Binding to port 0 lets the system pick a free one. The flush is needed because Python
        // buffers output to a pipe, which would leave the parent waiting.
        const char* script =
            "import functools, http.server, sys\n"
            "h = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])\n"
            "s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), h)\n"
            "print(s.server_port, flush=True)\n"
            "s.serve_forever()\n";
        const char* argv[] = { "python3", "-c", script, folder.c_str(), nullptr };
        if (posix_spawnp(&m_pid, "python3", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent's write end must be closed before reading: if the child died without
        // printing, the read would otherwise never meet the end of the pipe.
        close(out[1]);
        FILE* in = fdopen(out[0], "r");
        if (in && fscanf(in, "%d", &m_port) != 1)
            m_port = 0;
        if (in)
            fclose(in);
    }
    ~StaticHttpServer()
    {
        // The guard matters, since kill with -1 would signal every process this user may signal.
        // waitpid then reaps the child.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    int port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};
