// The lines of a POSIX system: terminals through termios, TCP connections,
// and commands run on a pseudo-terminal whose master is the line.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/comm_line.h"

namespace plat {

namespace {

enum class Transport : uint8_t { Device, Tcp, Exec };

struct Line {
    int fd = -1;
    Transport transport = Transport::Device;
    pid_t child = -1;  // Exec: the command, leader of its own process group
    int txWatch = -1;  // readable while the line can take bytes
    int64_t settleBy = 0;  // Exec: until its command has set its modes or said something
};

Line lines[MaxPorts];

constexpr int ConnectTimeoutMs = 5000;
// A command that ignores the hang-up is killed after this long.
constexpr int ChildGraceMs = 500;
// How long after its start an exec: command may take to set its terminal's modes.
constexpr int ExecSettleMs = 1000;
// The screen an exec: command's terminal reports.
constexpr unsigned short ExecRows = 24, ExecColumns = 80;

struct Speed {
    uint32_t baud;
    speed_t code;
};
const Speed Speeds[] = {
    {300, B300},     {1200, B1200},   {2400, B2400},   {4800, B4800},     {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const Speed* speedOf(uint32_t baud) {
    for (const Speed& s : Speeds)
        if (s.baud == baud) return &s;
    return nullptr;
}

bool startsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A raw 8-bit line that ignores the modem's carrier and drops DTR when closed.
// VMIN 1 keeps "nothing yet" (EAGAIN) apart from "hung up" (end of file).
void makeRaw(struct termios& t) {
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD | HUPCL;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

// One program on a line at a time: a device another holds is busy.
int openDevice(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int why = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        errno = why;
        return -1;
    }
    struct termios t;
    if (tcgetattr(fd, &t) == 0) {
        makeRaw(t);
        tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

// Leaves the connection's own error in errno when it failed.
bool waitConnected(int fd) {
    struct pollfd pfd {fd, POLLOUT, 0};
    if (poll(&pfd, 1, ConnectTimeoutMs) != 1) {
        errno = ETIMEDOUT;
        return false;
    }
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return false;
    errno = err;
    return err == 0;
}

// "HOST:PORT"; an IPv6 host is written in brackets.
int openTcp(const std::string& where, std::string& why) {
    size_t colon = where.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= where.size()) {
        why = "not HOST:PORT";
        return -1;
    }
    std::string hostName = where.substr(0, colon), service = where.substr(colon + 1);
    if (hostName.size() > 2 && hostName.front() == '[' && hostName.back() == ']')
        hostName = hostName.substr(1, hostName.size() - 2);
    struct addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* list = nullptr;
    if (int gai = getaddrinfo(hostName.c_str(), service.c_str(), &hints, &list); gai != 0) {
        why = gai_strerror(gai);
        return -1;
    }
    int fd = -1;
    for (struct addrinfo* a = list; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (connect(fd, a->ai_addr, a->ai_addrlen) != 0 && !(errno == EINPROGRESS && waitConnected(fd))) {
            why = std::strerror(errno);
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(list);
    if (fd >= 0) {
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

// A plain command line runs as its words, so a program that cannot start
// says why at once; anything the shell must read goes through the shell.
std::vector<std::string> plainWords(const std::string& command) {
    std::vector<std::string> words;
    if (command.find_first_of("|&;<>()$`\\\"'*?[#~=%{}!\n") != std::string::npos) return words;
    size_t at = 0;
    while ((at = command.find_first_not_of(" \t", at)) != std::string::npos) {
        size_t end = command.find_first_of(" \t", at);
        words.push_back(command.substr(at, end == std::string::npos ? end : end - at));
        at = end;
    }
    // "exec PROGRAM ..." asks the shell for just what running the words does.
    while (!words.empty() && words.front() == "exec") words.erase(words.begin());
    return words;
}

// In the child: runs the command; on failure sends errno down the report pipe.
[[noreturn]] void runCommand(const std::string& command, std::vector<char*>& argv, std::vector<char*>& envp,
                             int report) {
    close_range(3, unsigned(report) - 1, 0);
    close_range(unsigned(report) + 1, ~0U, 0);
    if (argv.size() > 1) execvpe(argv[0], argv.data(), envp.data());
    else execle("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr), envp.data());
    int err = errno;
    [[maybe_unused]] ssize_t n = ::write(report, &err, sizeof err);
    _exit(127);
}

// The program's environment with TERM replaced, made before the fork since
// the child may only make async-signal-safe calls.
std::vector<std::string> execEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TERM=", 5) != 0) env.emplace_back(*e);
    env.push_back("TERM=" + line::execTerminal());
    return env;
}

// The command is the user's own setting; it runs in its own session on the
// pseudo-terminal whose master becomes the line. As under a terminal
// emulator, the terminal starts in the kernel's ordinary modes with the
// screen's size, and the programs on it set the modes they need.
int openExec(const std::string& command, pid_t& child) {
    std::vector<std::string> words = plainWords(command), env = execEnvironment();
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return -1;
    struct winsize size {};
    size.ws_row = ExecRows;
    size.ws_col = ExecColumns;
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) runCommand(command, argv, envp, report[1]);
    int err = errno;
    ::close(report[1]);
    // The report pipe closes unread when the command started.
    if (pid > 0 && ::read(report[0], &err, sizeof err) == sizeof err) {
        waitpid(pid, nullptr, 0);
        ::close(master);
        pid = -1;
    }
    ::close(report[0]);
    if (pid < 0) {
        errno = err;
        return -1;
    }
    fcntl(master, F_SETFD, FD_CLOEXEC);
    setNonBlocking(master);
    child = pid;
    return master;
}

// Returns the command's wait status, or -1 when it could not be had.
int endChild(pid_t pid) {
    kill(-pid, SIGHUP);
    int status = -1;
    int64_t deadline = nowMs() + ChildGraceMs;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (nowMs() >= deadline) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(2000);
    }
    return status;
}

std::string endOf(int status) {
    char text[80];
    if (WIFEXITED(status)) std::snprintf(text, sizeof text, "relay exited (status %d)", WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        std::snprintf(text, sizeof text, "relay ended by signal %d (%s)", WTERMSIG(status), strsignal(WTERMSIG(status)));
    else std::snprintf(text, sizeof text, "relay ended");
    return text;
}

bool lineGone(int err) { return err == EIO || err == EPIPE || err == ECONNRESET || err == ENXIO; }

// A command started for a call is typed to at once (the dial). Sent while
// the terminal is still in the kernel's ordinary modes, that line would be
// echoed by the kernel and its CR turned into a second line end. So the first
// write waits, briefly, until the command has left those modes (a relay goes
// raw, a shell's line editor takes the echo) or has said something; a write
// long after the start does not wait.
void awaitSettled(Line& p) {
    while (p.settleBy && nowMs() < p.settleBy) {
        struct pollfd pfd {p.fd, POLLIN, 0};
        struct termios t;
        if (poll(&pfd, 1, 2) != 0 || tcgetattr(p.fd, &t) != 0 || (t.c_lflag & (ICANON | ECHO)) != (ICANON | ECHO)) break;
    }
    p.settleBy = 0;
}

// Readable exactly while the line can take bytes, so the idle wait wakes
// to send what is queued.
int makeTxWatch(int fd) {
    int watch = epoll_create1(EPOLL_CLOEXEC);
    struct epoll_event ev {};
    ev.events = EPOLLOUT;
    if (watch >= 0 && epoll_ctl(watch, EPOLL_CTL_ADD, fd, &ev) != 0) {
        ::close(watch);
        watch = -1;
    }
    return watch;
}

tcflag_t sizeFlag(uint8_t bits) {
    switch (bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

tcflag_t parityFlags(uint8_t parity) {
    switch (parity) {
    case ParityOdd: return PARENB | PARODD;
    case ParityEven: return PARENB;
    case ParityMark: return PARENB | CMSPAR | PARODD;
    case ParitySpace: return PARENB | CMSPAR;
    default: return 0;
    }
}


Transport transportOf(const std::string& device) {
    return startsWith(device, "tcp:") ? Transport::Tcp : startsWith(device, "exec:") ? Transport::Exec : Transport::Device;
}

// Leaves errno alone; why only when the device said more.
int openLine(Line& l, const std::string& device, std::string& why) {
    switch (l.transport) {
    case Transport::Tcp: return openTcp(device.substr(4), why);
    case Transport::Exec: return openExec(device.substr(5), l.child);
    default: return openDevice(device);
    }
}

}  // namespace

namespace line {

std::string defaultDevice(int id) { return "/dev/ttyS" + std::to_string(id); }

bool open(int id, const std::string& device, std::string& why) {
    Line& l = lines[id];
    l = Line{};
    l.transport = transportOf(device);
    errno = 0;
    int fd = openLine(l, device, why);
    if (fd < 0) {
        if (why.empty()) why = std::strerror(errno);
        return false;
    }
    l.fd = fd;
    l.txWatch = makeTxWatch(fd);
    l.settleBy = l.transport == Transport::Exec ? nowMs() + ExecSettleMs : 0;
    return true;
}

void close(int id, bool hungUp, std::string& reason) {
    Line& l = lines[id];
    struct termios t;
    // HUPCL makes the last close drop DTR, so the modem hangs up.
    if (l.transport != Transport::Tcp && tcgetattr(l.fd, &t) == 0 && !(t.c_cflag & HUPCL)) {
        t.c_cflag |= HUPCL;
        tcsetattr(l.fd, TCSANOW, &t);
    }
    if (l.transport == Transport::Tcp) shutdown(l.fd, SHUT_RDWR);
    if (l.txWatch >= 0) ::close(l.txWatch);
    ::close(l.fd);
    if (l.child > 0) {
        int status = endChild(l.child);
        // The command's end is the truest account of why its line ended.
        if (hungUp && status != -1) reason = endOf(status);
    }
    l = Line{};
}

int16_t apply(int id, const CommDcb& dcb) {
    const Line& l = lines[id];
    // A TCP connection has no line settings.
    struct termios t;
    if (l.transport == Transport::Tcp || tcgetattr(l.fd, &t) != 0) return 0;
    // An exec: command's terminal keeps the modes its programs set; only the rate is the line's.
    if (l.transport != Transport::Exec) {
        makeRaw(t);
        t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
        t.c_cflag |= sizeFlag(dcb.byteSize) | parityFlags(dcb.parity);
        // The terminal interface has no one and a half stop bits: two is the nearest.
        if (dcb.stopBits != OneStopBit) t.c_cflag |= CSTOPB;
    }
    const Speed* speed = speedOf(dcb.baudRate);
    cfsetispeed(&t, speed->code);
    cfsetospeed(&t, speed->code);
    return tcsetattr(l.fd, TCSANOW, &t) == 0 ? 0 : CommErrHardware;
}

Ready ready(int id, std::string& why) {
    struct pollfd pfd {lines[id].fd, POLLIN, 0};
    if (poll(&pfd, 1, 0) != 1) return Ready::Nothing;
    if (!(pfd.revents & (POLLHUP | POLLERR))) return pfd.revents & POLLIN ? Ready::Data : Ready::Nothing;
    why = "the line hung up";
    return Ready::Ended;
}

Io read(int id, uint8_t* buf, size_t size, size_t& got, std::string& why) {
    Line& l = lines[id];
    ssize_t r = ::read(l.fd, buf, size);
    if (r > 0) {
        got = size_t(r);
        l.settleBy = 0;  // the command is running: it has said something
        return Io::Some;
    }
    if (r < 0 && errno == EINTR) return Io::Some;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Io::Later;
    // End of file on a line means the far side went away.
    if (r == 0) why = l.transport == Transport::Tcp ? "the connection was closed by the far side" : "the line hung up";
    else if (lineGone(errno)) why = std::strerror(errno);
    else return Io::Failed;
    return Io::Gone;
}

Io write(int id, const uint8_t* bytes, size_t size, size_t& put, std::string& why) {
    Line& l = lines[id];
    awaitSettled(l);
    ssize_t w = l.transport == Transport::Tcp ? send(l.fd, bytes, size, MSG_NOSIGNAL) : ::write(l.fd, bytes, size);
    if (w > 0) {
        put = size_t(w);
        return Io::Some;
    }
    if (w < 0 && errno == EINTR) return Io::Some;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Io::Later;
    why = std::strerror(errno);
    return w < 0 && lineGone(errno) ? Io::Gone : Io::Failed;
}

int pendingIn(int id) {
    int in = 0;
    return ioctl(lines[id].fd, FIONREAD, &in) == 0 ? in : 0;
}

int pendingOut(int id) {
    int out = 0;
    if (lines[id].transport == Transport::Exec || ioctl(lines[id].fd, TIOCOUTQ, &out) != 0) return 0;
    return out;
}

void flush(int id, int queue) {
    // An exec: command has only just started and a connection has only just
    // been made: what they sent (a shell's prompt, a host's banner) is their
    // first words, not stale bytes of an earlier call.
    if (lines[id].transport == Transport::Device) tcflush(lines[id].fd, queue == FlushReceive ? TCIFLUSH : TCOFLUSH);
}

int waitFds(int id, bool txPending, int* fds, int max) {
    const Line& l = lines[id];
    int n = 0;
    if (n < max) fds[n++] = l.fd;
    if (txPending && l.txWatch >= 0 && n < max) fds[n++] = l.txWatch;
    return n;
}

}  // namespace line

}  // namespace plat
