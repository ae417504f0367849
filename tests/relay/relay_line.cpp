/*
 * Runs a program as a child on a pseudo-terminal, talks to it under time limits, and turns the
 * bytes it sends into packets. Spawn gives the parent a non-blocking master descriptor, which send
 * and readUntil use until the destructor closes it. Nothing is buffered between calls: bytes that
 * one read returns are gone for the next. Packets, CountType and Texts hold no state and work on
 * whatever string or list a test hands them.
 */
#include "relay_line.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace relaytest {

namespace {

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Forks onto a raw pty; the child runs argv.
bool Spawn(const std::vector<std::string>& argv, bool shellPath, int& master, pid_t& pid) {
    // Raw mode turns off echo, CR/LF translation and signal characters, so packet bytes such as
    // 0x03 or 0x0D cross the pty unchanged.
    struct termios raw {};
    cfmakeraw(&raw);
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    pid = forkpty(&master, nullptr, &raw, nullptr);
    if (pid < 0) return false;
    if (pid == 0) {
        if (shellPath) {
            std::string path = std::string(QBX_BIN_DIR) + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
            setenv("PATH", path.c_str(), 1);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv returns only on failure. _exit then skips the exit handlers and stdio buffers
        // copied from the test process.
        execv(args[0], args.data());
        _exit(127);
    }
    // With a non-blocking master, a full pty gives EAGAIN, so send can keep to its deadline when
    // the child does not read.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    return true;
}

std::vector<std::string> WithListen(std::vector<std::string> args) {
    args.insert(args.begin(), {"--listen", "127.0.0.1:0"});
    return args;
}

}  // namespace

RelayLine::RelayLine(const std::vector<std::string>& args) {
    std::vector<std::string> argv{std::string(QBX_BIN_DIR) + "/elxsim"};
    argv.insert(argv.end(), args.begin(), args.end());
    if (!Spawn(argv, false, master_, pid_)) master_ = -1;
}

RelayLine RelayLine::Shell(const std::string& command) {
    RelayLine line;
    if (!Spawn({"/bin/sh", "-c", command}, true, line.master_, line.pid_)) line.master_ = -1;
    return line;
}

// The -1 values keep the moved-from object's destructor from closing the descriptor or killing the
// child.
RelayLine::RelayLine(RelayLine&& other) noexcept : master_(other.master_), pid_(other.pid_) {
    other.master_ = -1;
    other.pid_ = -1;
}

RelayLine::~RelayLine() {
    if (master_ >= 0) close(master_);
    // The test for a positive pid matters: kill with -1 would signal every process the user may
    // signal. waitpid then reaps the child so no zombie stays.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void RelayLine::send(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    int64_t deadline = NowMs() + 3000;
    while (done < bytes.size() && NowMs() < deadline) {
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += size_t(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
        else usleep(1000);
    }
}

std::string RelayLine::read(int ms) { return readUntil(std::string(), ms); }

// May return more than the text, since a read takes up to 4096 bytes. An empty text matches
// nothing and reads until the time is up.
std::string RelayLine::readUntil(const std::string& text, int ms) {
    std::string got;
    int64_t deadline = NowMs() + ms;
    for (;;) {
        int64_t left = deadline - NowMs();
        if (left <= 0 || (!text.empty() && got.find(text) != std::string::npos)) return got;
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, int(left)) <= 0) continue;
        char buf[4096];
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) got.append(buf, size_t(n));
        else if (n == 0 || (errno != EAGAIN && errno != EINTR)) return got;
    }
}

bool RelayLine::ended(int ms) {
    int64_t deadline = NowMs() + ms;
    while (NowMs() < deadline) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return true;
        }
        // A child blocked on writing to a full pty could not exit.
        read(20);  // keep the pty drained
    }
    return false;
}

Listening::Listening(std::vector<std::string> args) : line(WithListen(std::move(args))) {
    const std::string said = line.readUntil("\n", 3000);
    const size_t colon = said.rfind(':');
    if (said.find("listening on 127.0.0.1:") != std::string::npos && colon != std::string::npos)
        port = std::atoi(said.c_str() + colon + 1);
}

std::vector<Packet> Packets(const std::string& bytes) {
    std::vector<Packet> out;
    size_t i = 0;
    // A packet is a byte of 0xE0 or more with the type in its low five bits, a length byte, then
    // the body: F2 03 starts type 18 with three body bytes.
    while (i < bytes.size()) {
        const uint8_t b = uint8_t(bytes[i]);
        if (b < 0xE0 || i + 1 >= bytes.size()) {
            ++i;
            continue;
        }
        const size_t len = uint8_t(bytes[i + 1]);
        if (i + 2 + len > bytes.size()) break;
        out.push_back({b & 0x1F, std::vector<uint8_t>(bytes.begin() + long(i) + 2, bytes.begin() + long(i + 2 + len))});
        i += 2 + len;
    }
    return out;
}

int CountType(const std::vector<Packet>& ps, int type) {
    int n = 0;
    for (const Packet& p : ps) n += p.type == type;
    return n;
}

std::vector<std::string> Texts(const std::vector<Packet>& ps, int type) {
    std::vector<std::string> out;
    for (const Packet& p : ps)
        if (p.type == type) out.emplace_back(p.body.begin(), p.body.end());
    return out;
}

}  // namespace relaytest
