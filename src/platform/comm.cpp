// Serial ports on POSIX terminals, TCP connections and commands on a
// pseudo-terminal. A port's id is its index in the port table.
#include "platform/comm.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace plat {

namespace {

enum class Transport : uint8_t { Device, Tcp, Exec };

struct Port {
    const char* name;
    std::string device;
    int fd = -1;
    Transport transport = Transport::Device;
    pid_t child = -1;  // Exec: the command, leader of its own process group
    bool hungUp = false;
    uint16_t eventMask = 0;
    uint16_t events = 0;
    uint16_t error = 0;
    std::string reason{};       // why the last open, write or the line itself failed
    std::vector<uint8_t> tx{};  // bytes the line could not take yet
    size_t txLimit = 0;
    int txWatch = -1;           // readable while the line can take bytes
    int64_t settleBy = 0;       // Exec: until its command has set its modes or said something
};

Port ports[MaxPorts] = {
    {"COM1", "/dev/ttyS0"},
    {"COM2", "/dev/ttyS1"},
    {"COM3", "/dev/ttyS2"},
    {"COM4", "/dev/ttyS3"},
};

constexpr int ConnectTimeoutMs = 5000;
// A command that ignores the hang-up is killed after this long.
constexpr int ChildGraceMs = 500;
// How long after its start an exec: command may take to set its terminal's modes.
constexpr int ExecSettleMs = 1000;
// The screen an exec: command's terminal reports, and the TERM it is given.
constexpr unsigned short ExecRows = 24, ExecColumns = 80;
std::string execTerminal = "xterm";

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

Port* portNamed(const char* name, size_t len) {
    for (Port& p : ports)
        if (name && std::strlen(p.name) == len && strncasecmp(p.name, name, len) == 0) return &p;
    return nullptr;
}

Port* portNamed(const char* name) { return name ? portNamed(name, std::strlen(name)) : nullptr; }

Port* openPort(int16_t id) { return id >= 0 && id < MaxPorts && ports[id].fd >= 0 ? &ports[id] : nullptr; }

int16_t idOf(const Port& p) { return int16_t(&p - ports); }

const Speed* speedOf(uint32_t baud) {
    for (const Speed& s : Speeds)
        if (s.baud == baud) return &s;
    return nullptr;
}

bool startsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

void hangUp(Port& p, const char* why) {
    if (!p.hungUp && p.reason.empty()) p.reason = why;
    p.hungUp = true;
    p.error |= CommErrHangup;
}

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
    env.push_back("TERM=" + execTerminal);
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

// Looks at the line without reading: data waiting, or the far side gone.
short lineState(Port& p) {
    struct pollfd pfd {p.fd, POLLIN, 0};
    if (poll(&pfd, 1, 0) != 1) return 0;
    if (pfd.revents & (POLLHUP | POLLERR)) hangUp(p, "the line hung up");
    return pfd.revents;
}

bool lineGone(int err) { return err == EIO || err == EPIPE || err == ECONNRESET || err == ENXIO; }

// A command started for a call is typed to at once (the dial). Sent while
// the terminal is still in the kernel's ordinary modes, that line would be
// echoed by the kernel and its CR turned into a second line end. So the first
// write waits, briefly, until the command has left those modes (a relay goes
// raw, a shell's line editor takes the echo) or has said something; a write
// long after the start does not wait.
void awaitSettled(Port& p) {
    while (p.settleBy && nowMs() < p.settleBy) {
        struct pollfd pfd {p.fd, POLLIN, 0};
        struct termios t;
        if (poll(&pfd, 1, 2) != 0 || tcgetattr(p.fd, &t) != 0 || (t.c_lflag & (ICANON | ECHO)) != (ICANON | ECHO)) break;
    }
    p.settleBy = 0;
}

ssize_t writeSome(const Port& p, const uint8_t* bytes, size_t n) {
    if (p.transport == Transport::Tcp) return send(p.fd, bytes, n, MSG_NOSIGNAL);
    return ::write(p.fd, bytes, n);
}

// Writes what the line takes now, without waiting; -1 after a write error.
ssize_t sendNow(Port& p, const uint8_t* bytes, size_t n) {
    size_t put = 0;
    while (put < n) {
        ssize_t w = writeSome(p, bytes + put, n - put);
        if (w > 0) {
            put += size_t(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        p.reason = std::strerror(errno);
        if (w < 0 && lineGone(errno)) hangUp(p, p.reason.c_str());
        else p.error |= CommErrFrame;
        return -1;
    }
    return ssize_t(put);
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

bool parseUnsigned(const char*& s, uint32_t& v) {
    while (*s == ' ') ++s;
    if (*s < '0' || *s > '9') return false;
    char* end = nullptr;
    unsigned long l = std::strtoul(s, &end, 10);
    if (l > 1000000) return false;
    v = uint32_t(l);
    s = end;
    while (*s == ' ') ++s;
    return true;
}

bool skipComma(const char*& s) {
    if (*s != ',') return false;
    ++s;
    while (*s == ' ') ++s;
    return true;
}

bool parityOf(char c, uint8_t& parity) {
    static const char letters[] = "noems";
    static const uint8_t values[] = {ParityNone, ParityOdd, ParityEven, ParityMark, ParitySpace};
    const char* at = c ? std::strchr(letters, char(std::tolower(static_cast<unsigned char>(c)))) : nullptr;
    if (!at) return false;
    parity = values[at - letters];
    return true;
}

bool stopBitsOf(const char*& s, uint8_t& stop) {
    while (*s == ' ') ++s;
    if (std::strncmp(s, "1.5", 3) == 0) {
        stop = One5StopBits;
        s += 3;
    } else if (*s == '1' || *s == '2') {
        stop = *s == '1' ? OneStopBit : TwoStopBits;
        ++s;
    } else {
        return false;
    }
    while (*s == ' ') ++s;
    return true;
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

}  // namespace

bool setPortDevice(const char* portName, const char* device) {
    Port* p = portNamed(portName);
    if (!p || !device || !*device) return false;
    p->device = device;
    return true;
}

void setExecTerminal(const char* term) {
    if (term && *term) execTerminal = term;
}

const char* portDevice(const char* portName) {
    Port* p = portNamed(portName);
    return p ? p->device.c_str() : nullptr;
}

int16_t openComm(const char* portName, uint16_t inQueue, uint16_t outQueue) {
    Port* p = portNamed(portName);
    if (!p) return CommErrBadId;
    if (p->fd >= 0) return CommErrOpen;
    if (inQueue == 0 || outQueue == 0) return CommErrMemory;
    pid_t child = -1;
    Transport transport = startsWith(p->device, "tcp:")    ? Transport::Tcp
                          : startsWith(p->device, "exec:") ? Transport::Exec
                                                           : Transport::Device;
    std::string why;
    errno = 0;
    int fd = transport == Transport::Tcp    ? openTcp(p->device.substr(4), why)
             : transport == Transport::Exec ? openExec(p->device.substr(5), child)
                                            : openDevice(p->device);
    if (fd < 0) {
        p->reason = !why.empty() ? why : std::strerror(errno);
        return CommErrHardware;
    }
    p->fd = fd;
    p->transport = transport;
    p->child = child;
    p->hungUp = false;
    p->eventMask = p->events = p->error = 0;
    p->reason.clear();
    p->tx.clear();
    p->txLimit = outQueue;
    p->txWatch = makeTxWatch(fd);
    p->settleBy = transport == Transport::Exec ? nowMs() + ExecSettleMs : 0;
    return idOf(*p);
}

int16_t closeComm(int16_t id) {
    Port* p = openPort(id);
    if (!p) return CommErrNotOpen;
    struct termios t;
    // HUPCL makes the last close drop DTR, so the modem hangs up.
    if (p->transport != Transport::Tcp && tcgetattr(p->fd, &t) == 0 && !(t.c_cflag & HUPCL)) {
        t.c_cflag |= HUPCL;
        tcsetattr(p->fd, TCSANOW, &t);
    }
    if (p->transport == Transport::Tcp) shutdown(p->fd, SHUT_RDWR);
    if (p->txWatch >= 0) ::close(p->txWatch);
    ::close(p->fd);
    if (p->child > 0) {
        int status = endChild(p->child);
        // The command's end is the truest account of why its line ended.
        if (p->hungUp && status != -1) p->reason = endOf(status);
    }
    p->fd = p->txWatch = -1;
    p->child = -1;
    p->tx.clear();
    return 0;
}

int16_t buildCommDcb(const char* mode, CommDcb* dcb) {
    if (!mode || !dcb) return CommErrDefault;
    const char* colon = std::strchr(mode, ':');
    if (!colon) return CommErrDefault;
    Port* p = portNamed(mode, size_t(colon - mode));
    if (!p) return CommErrBadId;
    CommDcb d;
    d.id = idOf(*p);
    const char* s = colon + 1;
    uint32_t baud = 0, bits = 0;
    if (!parseUnsigned(s, baud) || !skipComma(s)) return CommErrDefault;
    if (!speedOf(baud)) return CommErrBaudRate;
    if (!parityOf(*s, d.parity)) return CommErrDefault;
    ++s;
    while (*s == ' ') ++s;
    if (!skipComma(s) || !parseUnsigned(s, bits) || !skipComma(s)) return CommErrDefault;
    if (bits < 5 || bits > 8) return CommErrByteSize;
    if (!stopBitsOf(s, d.stopBits) || *s) return CommErrDefault;
    d.baudRate = baud;
    d.byteSize = uint8_t(bits);
    *dcb = d;
    return 0;
}

int16_t setCommState(const CommDcb* dcb) {
    Port* p = dcb ? openPort(dcb->id) : nullptr;
    if (!p) return CommErrNotOpen;
    const Speed* speed = speedOf(dcb->baudRate);
    if (!speed) return CommErrBaudRate;
    if (dcb->byteSize < 5 || dcb->byteSize > 8) return CommErrByteSize;
    if (dcb->parity > ParitySpace || dcb->stopBits > TwoStopBits) return CommErrDefault;
    // A TCP connection has no line settings.
    struct termios t;
    if (p->transport == Transport::Tcp || tcgetattr(p->fd, &t) != 0) return 0;
    // An exec: command's terminal keeps the modes its programs set; only the rate is the line's.
    if (p->transport != Transport::Exec) {
        makeRaw(t);
        t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
        t.c_cflag |= sizeFlag(dcb->byteSize) | parityFlags(dcb->parity);
        // The terminal interface has no one and a half stop bits: two is the nearest.
        if (dcb->stopBits != OneStopBit) t.c_cflag |= CSTOPB;
    }
    cfsetispeed(&t, speed->code);
    cfsetospeed(&t, speed->code);
    return tcsetattr(p->fd, TCSANOW, &t) == 0 ? 0 : CommErrHardware;
}

uint16_t* setCommEventMask(int16_t id, uint16_t mask) {
    Port* p = openPort(id);
    if (!p) return nullptr;
    p->eventMask = mask;
    p->events = 0;
    return &p->events;
}

uint16_t commEventMask(int16_t id, uint16_t clearMask) {
    Port* p = openPort(id);
    if (!p) return 0;
    // A hang-up counts as received: the read that follows finds it.
    if ((p->eventMask & CommEvRxChar) && (lineState(*p) & (POLLIN | POLLHUP | POLLERR))) p->events |= CommEvRxChar;
    uint16_t events = p->events;
    p->events &= uint16_t(~clearMask);
    return events;
}

uint16_t commError(int16_t id, CommStat* stat) {
    Port* p = openPort(id);
    if (!p) return 0;
    lineState(*p);
    if (stat) {
        int in = 0, out = 0;
        if (ioctl(p->fd, FIONREAD, &in) != 0) in = 0;
        if (p->transport == Transport::Exec || ioctl(p->fd, TIOCOUTQ, &out) != 0) out = 0;
        out += int(p->tx.size());
        stat->inQueue = uint16_t(in > 0xFFFF ? 0xFFFF : in);
        stat->outQueue = uint16_t(out > 0xFFFF ? 0xFFFF : out);
    }
    uint16_t error = p->error;
    p->error = 0;
    return error;
}

int16_t readComm(int16_t id, void* buf, int16_t size) {
    Port* p = openPort(id);
    if (!p || !buf || size <= 0) return 0;
    uint8_t* out = static_cast<uint8_t*>(buf);
    int16_t got = 0;
    while (got < size) {
        ssize_t r = ::read(p->fd, out + got, size_t(size - got));
        if (r > 0) {
            got = int16_t(got + r);
            p->settleBy = 0;  // the command is running: it has said something
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return got;
        // End of file on a line means the far side went away. The bytes it
        // sent before are good; the next read reports the hang-up.
        if (r == 0 || lineGone(errno)) {
            hangUp(*p, r == 0 ? p->transport == Transport::Tcp ? "the connection was closed by the far side"
                                                                : "the line hung up"
                              : std::strerror(errno));
            return got;
        }
        p->error |= CommErrFrame;
        return int16_t(-got);
    }
    return got;
}

int16_t writeComm(int16_t id, const void* buf, int16_t size) {
    Port* p = openPort(id);
    if (!p || !buf || size <= 0) return 0;
    const uint8_t* in = static_cast<const uint8_t*>(buf);
    awaitSettled(*p);
    // Queued bytes go first, so nothing overtakes them.
    ssize_t put = p->tx.empty() ? sendNow(*p, in, size_t(size)) : 0;
    if (put < 0) return 0;
    size_t queued = std::min(size_t(size) - size_t(put), p->txLimit - p->tx.size());
    p->tx.insert(p->tx.end(), in + put, in + put + queued);
    if (size_t(put) + queued < size_t(size)) {
        p->error |= CommErrTxFull;
        p->reason = "the transmit queue is full: the far side is not reading";
    }
    return int16_t(size_t(put) + queued);
}

int16_t transmitComm(int16_t id) {
    Port* p = openPort(id);
    if (!p || p->tx.empty()) return 0;
    ssize_t put = sendNow(*p, p->tx.data(), p->tx.size());
    if (put < 0) {
        p->tx.clear();
        return -1;
    }
    p->tx.erase(p->tx.begin(), p->tx.begin() + put);
    return int16_t(p->tx.size());
}

const char* commReason(const char* portName) {
    Port* p = portNamed(portName);
    return p ? p->reason.c_str() : "";
}

int16_t flushComm(int16_t id, int queue) {
    Port* p = openPort(id);
    if (!p || (queue != FlushTransmit && queue != FlushReceive)) return CommErrNotOpen;
    if (queue == FlushTransmit) p->tx.clear();
    // An exec: command has only just started and a connection has only just
    // been made: what they sent (a shell's prompt, a host's banner) is their
    // first words, not stale bytes of an earlier call.
    if (p->transport == Transport::Device) tcflush(p->fd, queue == FlushReceive ? TCIFLUSH : TCOFLUSH);
    return 0;
}

int commWaitFds(int* fds, int max) {
    int n = 0;
    for (const Port& p : ports) {
        if (p.fd < 0 || p.hungUp) continue;
        if (n < max) fds[n++] = p.fd;
        if (!p.tx.empty() && p.txWatch >= 0 && n < max) fds[n++] = p.txWatch;
    }
    return n;
}

}  // namespace plat
