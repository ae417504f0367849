// elxsim: the practice relay. Answers on its standard input and output, or
// on a TCP address of this machine, as modem, host and relay.
#include "host.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

const char usage[] =
    "usage: elxsim [--relay] [--listen HOST:PORT [--allow-remote]] [--command NAME]\n"
    "              [--seed N] [--bots N] [--die-after SECONDS] [--baud N]\n"
    "  --relay          start in the relay phase (as under a remote shell)\n"
    "  --listen A:P     answer TCP connections on A:P instead of stdin/stdout;\n"
    "                   only loopback addresses unless --allow-remote\n"
    "  --command NAME   the shell command that starts the relay (default elx)\n"
    "  --seed N         seed of the battle (default 1)\n"
    "  --bots N         computer-flown ships, 0..19 (default 15)\n"
    "  --die-after S    practice: the player's ship explodes S seconds into each life\n"
    "  --baud N         rate reported by CONNECT (default: the terminal's, else 2400)\n";

struct termios savedTerm;
bool termSaved = false;

void RestoreTerminal() {
    if (termSaved) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerm);
}

void OnSignal(int) {
    RestoreTerminal();
    _exit(0);
}

uint32_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

int BaudOf(speed_t s) {
    switch (s) {
    case B300: return 300;
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}

// Raw mode: every byte passes untouched, as the relay's packets need.
void MakeRaw(int fd, elx::HostOptions& options, bool baudGiven) {
    if (!isatty(fd) || tcgetattr(fd, &savedTerm) != 0) return;
    termSaved = true;
    std::atexit(RestoreTerminal);
    termios raw = savedTerm;
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    if (!baudGiven && BaudOf(cfgetospeed(&savedTerm))) options.baud = BaudOf(cfgetospeed(&savedTerm));
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t k = write(fd, p, n);
        if (k < 0 && (errno == EINTR || errno == EAGAIN)) {
            pollfd w{fd, POLLOUT, 0};
            poll(&w, 1, 100);
            continue;
        }
        if (k <= 0) return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}

// One line from connect to hang-up. Returns when the line drops or the
// relay that was started directly has quit.
void Serve(int in, int out, const elx::HostOptions& options) {
    elx::Host host(options, NowMs());
    uint8_t buf[4096];
    for (;;) {
        pollfd p{in, POLLIN, 0};
        int r = poll(&p, 1, 20);
        uint32_t now = NowMs();
        if (r > 0) {
            ssize_t n = read(in, buf, sizeof buf);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return;  // hang-up
            host.Feed(buf, size_t(n), now);
        }
        host.Tick(now);
        elx::Bytes o = host.TakeOutput();
        if (!o.empty() && !WriteAll(out, o.data(), o.size())) return;
        if (host.Ended()) {
            // A pty loses what its reader has not taken yet once we close it.
            if (isatty(out)) tcdrain(out), usleep(300 * 1000);
            return;
        }
    }
}

bool IsLoopback(const in_addr& a) { return (ntohl(a.s_addr) >> 24) == 127; }

int Listen(const std::string& address, bool allowRemote) {
    size_t colon = address.rfind(':');
    if (colon == std::string::npos) {
        std::fprintf(stderr, "elxsim: --listen wants HOST:PORT\n");
        return -1;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    char* end = nullptr;
    long port = std::strtol(address.c_str() + colon + 1, &end, 10);
    if (inet_pton(AF_INET, address.substr(0, colon).c_str(), &sa.sin_addr) != 1 || *end || port < 1 || port > 65535) {
        std::fprintf(stderr, "elxsim: bad address %s\n", address.c_str());
        return -1;
    }
    if (!allowRemote && !IsLoopback(sa.sin_addr)) {
        std::fprintf(stderr, "elxsim: %s is not a loopback address (use --allow-remote)\n", address.c_str());
        return -1;
    }
    sa.sin_port = htons(uint16_t(port));
    int s = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(s, 1) != 0) {
        std::fprintf(stderr, "elxsim: cannot listen on %s: %s\n", address.c_str(), std::strerror(errno));
        return -1;
    }
    return s;
}

bool NumberArg(const char* text, long lo, long hi, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return *text && !*end && value >= lo && value <= hi;
}

}  // namespace

int main(int argc, char** argv) {
    elx::HostOptions options;
    std::string listenAt;
    bool allowRemote = false, baudGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        long v = 0;
        if (a == "--relay") options.startInRelay = true;
        else if (a == "--allow-remote") allowRemote = true;
        else if (a == "--listen" && hasValue) listenAt = argv[++i];
        else if (a == "--command" && hasValue) options.relayCommand = argv[++i];
        else if (a == "--seed" && hasValue && NumberArg(argv[++i], 0, 0xFFFFFFFFL, v)) options.relay.seed = uint32_t(v);
        else if (a == "--bots" && hasValue && NumberArg(argv[++i], 0, 19, v)) options.relay.bots = int(v);
        else if (a == "--die-after" && hasValue && NumberArg(argv[++i], 1, 86400, v)) options.relay.dieAfterMs = int(v * 1000);
        else if (a == "--baud" && hasValue && NumberArg(argv[++i], 1, 1000000, v)) options.baud = int(v), baudGiven = true;
        else {
            std::fputs(usage, a == "--help" ? stdout : stderr);
            return a == "--help" ? 0 : 2;
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGHUP, OnSignal);
    std::signal(SIGINT, OnSignal);

    if (listenAt.empty()) {
        MakeRaw(STDIN_FILENO, options, baudGiven);
        Serve(STDIN_FILENO, STDOUT_FILENO, options);
        return 0;
    }
    int server = Listen(listenAt, allowRemote);
    if (server < 0) return 1;
    std::fprintf(stderr, "elxsim: listening on %s\n", listenAt.c_str());
    for (;;) {
        int line = accept(server, nullptr, nullptr);
        if (line < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        Serve(line, line, options);  // a new connection finds the modem waiting
        close(line);
    }
}
