// The whole browser against a bare QtWebKit program of ours (bench_bare_page:
// the same page in a stock 768 × 1024 QWebPage, its picture written as PNG),
// side by side in interleaved rounds, each figure the median of the rounds:
//   start   process start → first picture of a small page over loopback HTTP,
//           fresh data root each run (brisenda --snapshot)
//   request page requested → picture (http) in a new tab of a browser that
//           has started (bench_browser --request): the picture as the
//           snapshot takes it (after the new tab's animations) and the page's
//           own picture (loaded and painted)
//   large   process start → picture of 100 KiB, 1, 4 and 8 MiB local pages,
//           <pre> and a real document
// start and large are judged, on both sides, when the picture file is closed
// after writing (seen through inotify on its folder), not when the process
// ends: the bare program ends right after its picture, ours tears down its
// engine and writes its data first. The time to the process end follows.
//   memory  resident memory with 15 documentation pages in 15 tabs against
//           15 bare pages (bench_browser --tabs)
//
//   bench_first_picture [--rounds=N] [--only=start,request,large,memory] [--bin=DIR]
//
// --bin=DIR runs the browser binaries of another build tree (a before/after
// comparison in alternating runs of this benchmark).
#include "bench/LargePages.h"
#include "bench/MachineLoad.h"
#include "bench/Median.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Run {
    double wallMs = 0;
    double pictureMs = 0; // when the watched file was closed after writing; 0 if never
    bool ok = false;
    std::map<std::string, double> values; // "name N" lines of the child's output
};

// Watches one file's folder for the file closed after writing or moved in.
class FileWritten {
public:
    explicit FileWritten(const std::string& path)
    {
        if (path.empty())
            return;
        const size_t slash = path.rfind('/');
        m_name = path.substr(slash + 1);
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0 && inotify_add_watch(m_fd, path.substr(0, slash).c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~FileWritten()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    int fd() const { return m_fd; }
    // Reads the pending events: whether one was the file's.
    bool seen()
    {
        alignas(inotify_event) char buffer[4096];
        bool found = false;
        ssize_t n;
        while ((n = read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len && m_name == event->name)
                    found = true;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return found;
    }

private:
    int m_fd = -1;
    std::string m_name;
};

// Runs a child to its end; its stdout is read for "name value" lines. With a
// watched file, also the time it was written.
Run runChild(const std::vector<std::string>& argv, const std::string& watched = std::string())
{
    Run run;
    FileWritten written(watched);
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    pollfd fds[2] = { { pipeFds[0], POLLIN, 0 }, { written.fd(), POLLIN, 0 } };
    for (bool open = true; open;) {
        if (poll(fds, written.fd() >= 0 && !run.pictureMs ? 2 : 1, -1) < 0)
            continue;
        if (fds[1].revents & POLLIN && written.seen() && !run.pictureMs)
            run.pictureMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
            if (n > 0)
                out.append(buffer, size_t(n));
            else
                open = false;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid)
        return run;
    run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    size_t at = 0;
    while (at < out.size()) {
        const size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const size_t space = line.find(' ');
        if (space != std::string::npos)
            run.values[line.substr(0, space)] = std::atof(line.c_str() + space + 1);
        at = end == std::string::npos ? out.size() : end + 1;
    }
    return run;
}

struct Sides {
    std::vector<double> ours, bare;
    std::vector<double> oursExit, bareExit; // picture written → process end, when judged by the picture
    int failed = 0; // runs of either side that did not end well
    int oursFailed = 0;
    void print(const char* label, const char* unit, double scale = 1) const
    {
        const double o = median(ours) * scale, b = median(bare) * scale;
        std::printf("  %-22s ours %9.1f %s  bare %9.1f %s  ratio %.2fx", label, o, unit, b, unit, b > 0 ? o / b : 0.0);
        if (!oursExit.empty())
            std::printf("  (then to exit: ours %.1f, bare %.1f ms)", median(oursExit), median(bareExit));
        if (failed)
            std::printf("  FAILED RUNS: %d of ours, %d of bare", oursFailed, failed - oursFailed);
        std::printf("\n");
        if (ours.size() > 1 || bare.size() > 1) {
            // Each round's figure: a median alone hides a run split in two.
            for (const auto* side : { &ours, &bare }) {
                std::printf("    %s:", side == &ours ? "ours" : "bare");
                for (double v : *side)
                    std::printf(" %.1f", v * scale);
                std::printf("\n");
            }
        }
        std::fflush(stdout);
    }
};

class Bench {
public:
    Bench(int rounds, std::string only) : m_rounds(rounds), m_only(std::move(only)) { }
    bool wants(const char* part) const { return m_only.find(part) != std::string::npos; }

    std::string fresh()
    {
        const std::string dir = m_root.file("data" + std::to_string(m_fresh++));
        QDir().mkpath(QString::fromStdString(dir));
        return dir;
    }
    std::string png() const { return m_root.file("picture.png"); }

    // Both sides of one figure, the order turning each round. Without a
    // value to read, the figure is the time to the picture file written.
    void pair(int round, Sides& sides, const std::vector<std::string>& ours, const std::vector<std::string>& bare, const char* value)
    {
        for (int k = 0; k < 2; ++k) {
            const bool oursNow = (round + k) % 2 == 0;
            std::vector<std::string> argv = oursNow ? ours : bare;
            for (std::string& a : argv)
                if (a == "@data")
                    a = fresh();
            const Run r = runChild(argv, value ? std::string() : png());
            const bool ok = r.ok && (value || r.pictureMs > 0);
            sides.failed += ok ? 0 : 1;
            sides.oursFailed += !ok && oursNow ? 1 : 0;
            const double v = value ? (r.values.count(value) ? r.values.at(value) : 0) : r.pictureMs;
            (oursNow ? sides.ours : sides.bare).push_back(v);
            if (!value)
                (oursNow ? sides.oursExit : sides.bareExit).push_back(r.wallMs - r.pictureMs);
        }
    }

    int m_rounds;
    std::string m_only;
    testsupport::TempDir m_root;
    int m_fresh = 0;
};

} // namespace

int main(int argc, char** argv)
{
    int rounds = 3;
    std::string only = "start,request,large,memory";
    std::string binDir = BRISENDA_BINARY_DIR;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--rounds=", 0) == 0)
            rounds = std::max(1, std::atoi(a.c_str() + 9));
        else if (a.rfind("--only=", 0) == 0)
            only = a.substr(7);
        else if (a.rfind("--bin=", 0) == 0)
            binDir = a.substr(6);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QCoreApplication app(argc, argv);
    Bench bench(rounds, only);
    const std::string browser = binDir + "/app/brisenda";
    const std::string bare = binDir + "/bench/bench_bare_page";
    const std::string inProcess = binDir + "/bench/bench_browser";
    const QString pages = QString::fromStdString(bench.m_root.file("pages"));
    QDir().mkpath(pages);
    const QByteArray smallPage = "<html><head><title>small</title></head><body><h1>A small page</h1>"
        + QByteArray("<p>Some text of an ordinary paragraph, long enough to wrap across the screen once or twice.</p>").repeated(20)
        + "</body></html>\n";
    // The second is what a running browser is asked for.
    benchpages::write(pages + QStringLiteral("/small.html"), smallPage);
    benchpages::write(pages + QStringLiteral("/small2.html"), smallPage);
    testsupport::HttpPeer peer;
    ::setenv("PYTHONPATH", BRISENDA_SOURCE_DIR "/bench/peers", 1);
    if (!peer.start(std::string(), pages.toStdString(), { "--with", "bench_files" })) {
        std::fprintf(stderr, "no loopback server: %s\n", peer.error().c_str());
        return 1;
    }
    const std::string small = peer.url("/small.html");
    const std::string timeout = "120";
    printLoad("at start");
    std::printf("whole browser against bench_bare_page (median of %d interleaved rounds)\n", rounds);

    if (bench.wants("start")) {
        Sides sides;
        for (int r = 0; r < rounds; ++r)
            bench.pair(r, sides, { browser, "--data", "@data", "--snapshot", bench.png(), "--snapshot-timeout", timeout, small }, { bare, bench.png(), small },
                nullptr);
        sides.print("start -> picture", "ms");
    }
    if (bench.wants("request")) {
        // One run gives both of ours; the bare side is the same figure twice.
        Sides snapshot, page;
        for (int r = 0; r < rounds; ++r) {
            for (int k = 0; k < 2; ++k) {
                const bool oursNow = (r + k) % 2 == 0;
                const Run run = oursNow ? runChild({ inProcess, "--data", bench.fresh(), "--request", small, peer.url("/small2.html"), bench.png() })
                                        : runChild({ bare, bench.png(), peer.url("/small2.html") });
                snapshot.failed += run.ok ? 0 : 1;
                page.failed += run.ok ? 0 : 1;
                snapshot.oursFailed += !run.ok && oursNow ? 1 : 0;
                page.oursFailed += !run.ok && oursNow ? 1 : 0;
                auto value = [&](const char* name) { return run.values.count(name) ? run.values.at(name) : 0.0; };
                if (oursNow) {
                    snapshot.ours.push_back(value("picture_ms"));
                    page.ours.push_back(value("page_picture_ms"));
                } else {
                    snapshot.bare.push_back(value("picture_ms"));
                    page.bare.push_back(value("picture_ms"));
                }
            }
        }
        snapshot.print("request -> picture", "ms");
        page.print("  page's own picture", "ms");
    }
    if (bench.wants("large")) {
        std::printf(" process start -> picture of large local pages\n");
        for (const benchpages::Page& page : benchpages::kLargePages) {
            const QString path = benchpages::make(pages, page);
            if (path.isEmpty()) {
                std::printf("  %-22s not made (python3.11-doc missing?)\n", page.label);
                continue;
            }
            const std::string url = "file://" + path.toStdString();
            Sides sides;
            for (int r = 0; r < rounds; ++r)
                bench.pair(r, sides, { browser, "--data", "@data", "--snapshot", bench.png(), "--snapshot-timeout", timeout, url }, { bare, bench.png(), url },
                    nullptr);
            sides.print(page.label, "ms");
        }
    }
    if (bench.wants("memory")) {
        const QStringList names = QDir(benchpages::kDocRoot + QStringLiteral("/library")).entryList({ QStringLiteral("*.html") }, QDir::Files, QDir::Name);
        if (names.size() < 15) {
            std::printf("  15 tabs: documentation pages missing (python3.11-doc)\n");
        } else {
            std::vector<std::string> ours { inProcess, "--data", "@data", "--tabs", bench.png() }, theirs { bare, bench.png() };
            // Every 20th page: a spread of sizes.
            for (int i = 0; i < 15; ++i) {
                const std::string url = "file://" + (benchpages::kDocRoot + QStringLiteral("/library/") + names[(i * 20) % names.size()]).toStdString();
                ours.push_back(url);
                theirs.push_back(url);
            }
            Sides sides;
            for (int r = 0; r < rounds; ++r)
                bench.pair(r, sides, ours, theirs, "rss_kib");
            sides.print("15 tabs resident", "MiB", 1.0 / 1024);
        }
    }
    printLoad("at the end");
    peer.stop();
    return 0;
}
