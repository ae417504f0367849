// elxsim: the practice relay. Answers on its standard input and output, or
// as a server on TCP addresses, as modem, host and relay, beside the web
// page it can serve to browsers there.
#include "arena.h"
#include "host.h"
#include "server.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// Refuse searches this text for two spaces, the option and a space to tell a missing value from an
// unknown option, so an option that takes a value needs a line here in that form.
const char usage[] =
    "usage: elxsim [--relay] [--command NAME] [--seed N] [--bots N] [--die-after SECONDS] [--baud N]\n"
    "              [--listen HOST:PORT [--allow-remote] [--max-players N] [--login-timeout SECONDS]\n"
    "               [--queue-limit BYTES] [--web DIR] [--allow-origin ORIGIN]]\n"
    "  --relay          start in the relay phase (as under a remote shell)\n"
    "  --command NAME   the shell command that starts the relay (default elx)\n"
    "  --seed N         seed of the battle (default 1)\n"
    "  --bots N         computer-flown ships, 0..20 (default 15); with --listen the\n"
    "                   ships kept filled: each player flies in place of a bot\n"
    "  --die-after S    practice: the player's ship explodes S seconds into each life\n"
    "  --baud N         rate reported by CONNECT (default: the terminal's, else 2400)\n"
    "  --listen A:P     serve TCP connections on A:P (a name or an address) instead of\n"
    "                   stdin/stdout: every connection dials and logs in on its own, and\n"
    "                   all play in one battle; only loopback addresses unless --allow-remote;\n"
    "                   browsers open lines there as WebSocket on /line\n"
    "  --allow-remote   also serve other addresses than loopback, and let a page open a\n"
    "                   line under any name this server is reached at\n"
    "  --max-players N  connections at once, 1..20 (default 16); the next is told the\n"
    "                   server is full\n"
    "  --login-timeout S  close a connection silent this long before the relay (default 60)\n"
    "  --queue-limit B  drop a connection with this many bytes it has not read (default 65536)\n"
    "  --web DIR        serve the files of DIR over HTTP on the --listen port (GET and HEAD)\n"
    "  --allow-origin O also let pages of origin O (http://host:port) open a line; others\n"
    "                   than this server's own are refused\n"
    "Two people on one LAN: one runs  elxsim --listen 0.0.0.0:5000 --allow-remote,\n"
    "both start  quillbex --port COM2=tcp:THAT-HOST:5000  and dial.\n";

struct termios savedTerm;
bool termSaved = false;

// Runs at normal exit and inside the signal handler, so it keeps to tcsetattr, which POSIX allows
// there.
void RestoreTerminal() {
    if (termSaved) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerm);
}

// _exit skips the atexit handlers, so the terminal has to be restored here first or the user's
// shell would be left in raw mode.
void OnSignal(int) {
    RestoreTerminal();
    _exit(0);
}

// The B constants are codes that need not equal the rate, hence the table. A rate not listed gives
// 0, which lineBaud takes as none.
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

int TerminalBaud() {
    termios t;
    return tcgetattr(STDIN_FILENO, &t) == 0 ? BaudOf(cfgetospeed(&t)) : 0;
}

// Raw mode at once: every byte passes untouched, as the relay's packets
// need, and a dial typed the moment we start is not echoed by the kernel.
void MakeRaw(int fd, elx::HostOptions& options, bool baudGiven) {
    if (!isatty(fd) || tcgetattr(fd, &savedTerm) != 0) return;
    // Set before raw mode goes on: the signal handlers are already installed, and one that fires
    // in between must find the copy usable.
    termSaved = true;
    std::atexit(RestoreTerminal);
    termios raw = savedTerm;
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    // The opener sets the rate once we are raw: it is read when a call comes.
    if (!baudGiven) options.lineBaud = TerminalBaud;
}

// write may take only part of the bytes: of 10 with 4 taken, p moves on by 4 and n drops to 6. A
// full non-blocking descriptor is waited on for up to 100 ms a round, and false means a write
// failed.
bool WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t k = write(fd, p, n);
        if (k < 0 && (errno == EINTR || errno == EAGAIN)) {
            pollfd w{fd, POLLOUT, 0};
            poll(&w, 1, 100);
            continue;
        }
        // Zero counts as failure too, or a descriptor that takes nothing would keep the loop
        // spinning.
        if (k <= 0) return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}

// One line from connect to hang-up. Returns when the line drops or the
// relay that was started directly has quit.
void Serve(int in, int out, const elx::HostOptions& options) {
    elx::Host host(options, elx::MonotonicMs());
    uint8_t buf[4096];
    for (;;) {
        pollfd p{in, POLLIN, 0};
        // The 20 ms limit lets Tick run on a silent line, which the relay's timed updates depend
        // on.
        int r = poll(&p, 1, 20);
        uint32_t now = elx::MonotonicMs();
        if (r > 0) {
            ssize_t n = read(in, buf, sizeof buf);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return;  // hang-up
            host.Feed(buf, size_t(n), now);
        }
        host.Tick(now);
        elx::Bytes o = host.TakeOutput();
        if (!o.empty() && !WriteAll(out, o.data(), o.size())) return;
        // Asked only after the output is written, so the relay's quit packets have left before the
        // line ends.
        if (host.Ended()) {
            // A pty loses what its reader has not taken yet once we close it.
            if (isatty(out)) tcdrain(out), usleep(300 * 1000);
            return;
        }
    }
}

// The whole text must be a decimal number within lo..hi: an empty string fails on *text and "12x"
// on the x left at end. value is written even on failure, so callers use it only on true.
bool NumberArg(const char* text, long lo, long hi, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return *text && !*end && value >= lo && value <= hi;
}

// Says what was wrong with an option (and its value, when one was taken),
// then lists the options.
int Refuse(const std::string& option, const char* value) {
    // With no value to blame, an option found in usage was the last argument and lacks its value;
    // one not found is unknown.
    if (value) std::fprintf(stderr, "elxsim: %s does not take '%s' (its values are below)\n", option.c_str(), value);
    else if (std::string(usage).find("  " + option + " ") != std::string::npos)
        std::fprintf(stderr, "elxsim: %s needs a value\n", option.c_str());
    else std::fprintf(stderr, "elxsim: unknown option '%s'\n", option.c_str());
    std::fputs(usage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    elx::ServerOptions server;
    elx::HostOptions& options = server.host;
    bool baudGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        long v = 0;
        // Tells Refuse whether a value was taken. "--bots 99" moves i past at, fails its range
        // and, since no later name matches, ends in the last branch with "99"; "--bots" at the end
        // leaves i equal to at and passes null.
        const int at = i;
        if (a == "--relay") options.startInRelay = true;
        else if (a == "--allow-remote") server.allowRemote = true;
        else if (a == "--listen" && hasValue) server.listenAt = argv[++i];
        else if (a == "--web" && hasValue) server.webRoot = argv[++i];
        else if (a == "--allow-origin" && hasValue) server.allowOrigins.push_back(argv[++i]);
        else if (a == "--max-players" && hasValue && NumberArg(argv[++i], 1, elx::SlotCount, v)) server.maxPlayers = int(v);
        else if (a == "--login-timeout" && hasValue && NumberArg(argv[++i], 1, 86400, v)) server.loginTimeoutMs = int(v * 1000);
        else if (a == "--queue-limit" && hasValue && NumberArg(argv[++i], 1024, 1L << 30, v)) server.queueLimit = size_t(v);
        else if (a == "--command" && hasValue) options.relayCommand = argv[++i];
        else if (a == "--seed" && hasValue && NumberArg(argv[++i], 0, 0xFFFFFFFFL, v)) options.relay.seed = uint32_t(v);
        else if (a == "--bots" && hasValue && NumberArg(argv[++i], 0, elx::SlotCount, v)) options.relay.bots = int(v);
        else if (a == "--die-after" && hasValue && NumberArg(argv[++i], 1, 86400, v)) options.relay.dieAfterMs = int(v * 1000);
        else if (a == "--baud" && hasValue && NumberArg(argv[++i], 1, 1000000, v)) options.baud = int(v), baudGiven = true;
        else if (a == "--help") {
            std::fputs(usage, stdout);
            return 0;
        } else {
            return Refuse(a, i > at ? argv[i] : nullptr);
        }
    }
    // With SIGPIPE ignored, writing to a closed reader returns an error, WriteAll gives false and
    // the program exits normally, restoring the terminal.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGHUP, OnSignal);
    std::signal(SIGINT, OnSignal);

    // The server takes its lines from sockets, so this comes before the terminal is made raw. It
    // loops for good once listening, and returns here only when start-up fails.
    if (!server.listenAt.empty()) return elx::RunServer(server);
    // Has to precede Serve, whose Host is built from options: a lineBaud set later would not reach
    // it.
    MakeRaw(STDIN_FILENO, options, baudGiven);
    Serve(STDIN_FILENO, STDOUT_FILENO, options);
    return 0;
}
