// Running programs under a real X server for tests: Xvfb on a free display,
// child processes, and xdotool commands against them.
#pragma once
#include <signal.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace qbxtest {

bool onPath(const char* tool);
std::string readAll(const std::string& path);
// Polls done every 20 ms until it holds or timeoutMs passed.
bool waitFor(const std::function<bool()>& done, int timeoutMs);
// Starts argv with extra environment entries, standard input from /dev/null.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env);
// Waits for the child; kills it when it does not end in time.
bool reap(pid_t pid, int timeoutMs, int* status = nullptr);

class Xvfb {
public:
    // On a free display the server picks itself, with a screen of this size.
    explicit Xvfb(const char* size = "1600x1200");
    ~Xvfb();
    bool ok() const { return pid_ > 0; }
    const std::string& display() const { return display_; }
    // Ends the server with this signal and waits for it.
    void stop(int signal = SIGTERM);

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Runs a shell command with DISPLAY set and returns its output, trimmed.
std::string run(const std::string& display, const std::string& command);

}  // namespace qbxtest
