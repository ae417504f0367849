#include "support/desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace qbxtest {

using Clock = std::chrono::steady_clock;

bool onPath(const char* tool) {
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    // The display and driver libraries SDL loads under the X server, and
    // unloads at exit, leave blocks the leak checker can then place only in
    // an unknown module; these children are not leak-checked (the tests and
    // every headless run are).
    putenv(const_cast<char*>("LSAN_OPTIONS=detect_leaks=0"));
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    if (argv[0] == "Xvfb") {
        dup2(devnull, 1);
        dup2(devnull, 2);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

bool reap(pid_t pid, int timeoutMs, int* status) {
    int st = 0;
    bool done = waitFor([&] { return waitpid(pid, &st, WNOHANG) == pid; }, timeoutMs);
    if (!done) {
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
    }
    if (status) *status = st;
    return done;
}

// The server chooses the display and names it on a pipe once it listens,
// so tests started together never race for one number.
Xvfb::Xvfb(const char* size) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    int childEnd = dup(ready[1]);  // without close-on-exec: the server writes to it
    pid_ = spawn({"Xvfb", "-displayfd", std::to_string(childEnd), "-screen", "0", std::string(size) + "x24", "-nolisten", "tcp"},
                 {});
    ::close(childEnd);
    ::close(ready[1]);
    std::string number;
    struct pollfd pfd {ready[0], POLLIN, 0};
    char c = 0;
    while (poll(&pfd, 1, 10000) == 1 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ready[0]);
    if (c == '\n' && !number.empty()) display_ = ":" + number;
    else stop();
}

Xvfb::~Xvfb() { stop(); }

void Xvfb::stop(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    reap(pid_, 5000);
    pid_ = -1;
}

std::string run(const std::string& display, const std::string& command) {
    std::string full = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    FILE* p = popen(full.c_str(), "r");
    if (!p) return "";
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

}  // namespace qbxtest
