/*
 * One thread runs everything from a poll loop: it accepts connections, passes each client's bytes
 * to that line's Host, ticks the Host and sends what it produced. The Hosts share one Arena, owned
 * by the Server. Output goes through a queue per line, so a slow reader holds up only itself. A
 * dropped line keeps its place with fd -1 until the end of the turn, because poll results are
 * matched to lines by index.
 */
#include "server.h"

#include "arena.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace elx {

namespace {

// Also the pace of the hosts: every turn ticks each open line, so a silent line still gets a tick
// about every 20 ms.
constexpr int PollMs = 20;
constexpr int Backlog = 16;
// Small kernel buffers keep most of what a slow reader has not taken in our
// queue, where its bound applies.
constexpr int SendBuffer = 4 * 1024;
const char fullLine[] = "\r\nserver full: every seat of this practice battle is taken, try again later\r\n";
const char idleLine[] = "\r\nNO CARRIER (no input for too long)\r\n";

bool IsLoopback(const sockaddr* sa) {
    if (sa->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr) >> 24) == 127;
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&a) || (IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127);
}

std::string Numeric(const sockaddr* sa, socklen_t len) {
    char host[NI_MAXHOST], port[NI_MAXSERV];
    // The numeric flags keep this from waiting on a name lookup.
    if (getnameinfo(sa, len, host, sizeof host, port, sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0) return "?";
    // Appended in turn: GCC 12 at -O3 takes "[" + string for an overlapping copy.
    std::string out = sa->sa_family == AF_INET6 ? std::string("[").append(host).append("]") : std::string(host);
    return out.append(":").append(port);
}

void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// "host:port", "[v6 address]:port" or ":port" (every address).
bool SplitAddress(const std::string& address, std::string& host, std::string& port) {
    // The last colon separates the port, so "[::1]:2323" gives "[::1]" and "2323"; the brackets
    // come off below.
    const size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon + 1 == address.size()) return false;
    host = address.substr(0, colon);
    port = address.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return port.find_first_not_of("0123456789") == std::string::npos;
}

// A listening socket on every address the host name stands for.
std::vector<int> Listen(const std::string& address, bool allowRemote) {
    std::string host, port;
    if (!SplitAddress(address, host, port)) {
        std::fprintf(stderr, "elxsim: --listen wants HOST:PORT\n");
        return {};
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // With no host, AI_PASSIVE asks for the wildcard addresses. These are not loopback, so ":port"
    // also needs allowRemote.
    hints.ai_flags = AI_NUMERICSERV | (host.empty() ? AI_PASSIVE : 0);
    addrinfo* found = nullptr;
    if (int e = getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &found); e != 0) {
        std::fprintf(stderr, "elxsim: bad address %s: %s\n", address.c_str(), gai_strerror(e));
        return {};
    }
    std::vector<int> sockets;
    for (addrinfo* a = found; a; a = a->ai_next) {
        // A single outside address refuses the whole request: sockets already opened for earlier
        // addresses are closed again, and the empty result makes RunServer return 1.
        if (!allowRemote && !IsLoopback(a->ai_addr)) {
            std::fprintf(stderr, "elxsim: %s is not a loopback address (use --allow-remote)\n",
                         Numeric(a->ai_addr, a->ai_addrlen).c_str());
            for (int s : sockets) close(s);
            freeaddrinfo(found);
            return {};
        }
        int s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s < 0) continue;
        int one = 1;
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // Keeps an IPv6 wildcard socket off IPv4; otherwise it could clash with the separate IPv4
        // socket on the same port.
        if (a->ai_family == AF_INET6) setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        // A failure here skips only this address. Listening goes on if at least one other works.
        if (bind(s, a->ai_addr, a->ai_addrlen) != 0 || listen(s, Backlog) != 0) {
            std::fprintf(stderr, "elxsim: cannot listen on %s: %s\n", Numeric(a->ai_addr, a->ai_addrlen).c_str(),
                         std::strerror(errno));
            close(s);
            continue;
        }
        NonBlocking(s);
        // Asks the kernel for the real address, so that port 0 is reported as the port it picked.
        sockaddr_storage bound{};
        socklen_t len = sizeof bound;
        getsockname(s, reinterpret_cast<sockaddr*>(&bound), &len);
        std::fprintf(stderr, "elxsim: listening on %s\n", Numeric(reinterpret_cast<sockaddr*>(&bound), len).c_str());
        sockets.push_back(s);
    }
    freeaddrinfo(found);
    return sockets;
}

// One client connection. The fd is -1 once dropped, and out holds bytes the kernel has not
// accepted yet.
struct Line {
    int fd;
    Host host;
    Bytes out;
    uint32_t lastHeard;
    bool closing = false;   // close once the queue has gone out
};

class Server {
public:
    Server(const ServerOptions& options, std::vector<int> listeners)
        : options_(options), listeners_(std::move(listeners)),
          arena_(options.host.relay.seed, options.host.relay.bots, true, MonotonicMs()) {}

    void Run() {
        for (;;) {
            Wait();
            const uint32_t now = MonotonicMs();
            const size_t polled = lines_.size();  // lines accepted below have no events yet
            for (size_t i = 0; i < listeners_.size(); ++i)
                if (polled_[i].revents & POLLIN) Accept(listeners_[i], now);
            for (size_t i = 0; i < lines_.size(); ++i)
                Serve(*lines_[i], i < polled ? polled_[listeners_.size() + i].revents : short(0), now);
            // Sweeping waits until all lines are served; erasing earlier would shift the lines
            // against their poll results.
            std::erase_if(lines_, [](const std::unique_ptr<Line>& l) { return l->fd < 0; });
        }
    }

private:
    void Wait() {
        polled_.clear();
        for (int s : listeners_) polled_.push_back({s, POLLIN, 0});
        // POLLOUT is asked for only while bytes are queued. An idle socket is nearly always
        // writable, so asking always would make poll return at once and the loop spin.
        for (const auto& l : lines_) polled_.push_back({l->fd, short(POLLIN | (l->out.empty() ? 0 : POLLOUT)), 0});
        poll(polled_.data(), polled_.size(), PollMs);
    }

    void Accept(int listener, uint32_t now) {
        // Takes every waiting connection; the listener is non-blocking, so accept fails rather
        // than waits when none is left.
        for (;;) {
            int fd = accept(listener, nullptr, nullptr);
            if (fd < 0) return;
            // The notice gets one attempt without waiting, since this socket never gets a queue.
            // The size minus 1 leaves out the closing zero byte.
            if (int(lines_.size()) >= options_.maxPlayers) {
                (void)!send(fd, fullLine, sizeof fullLine - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                close(fd);
                continue;
            }
            NonBlocking(fd);
            int one = 1, buffer = SendBuffer;
            // Small game packets go out at once instead of being held back to be joined with later
            // ones.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
            lines_.push_back(std::make_unique<Line>(Line{fd, Host(options_.host, now, &arena_), {}, now}));
        }
    }

    void Serve(Line& l, short events, uint32_t now) {
        // Input is tested before hang-up, so bytes sent just before a disconnect are still read.
        // One read takes at most 4096 bytes; what remains makes the next poll report the line
        // again.
        if (events & POLLIN) {
            uint8_t buf[4096];
            ssize_t n = read(l.fd, buf, sizeof buf);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return Drop(l);
            if (n > 0) {
                l.host.Feed(buf, size_t(n), now);
                l.lastHeard = now;
            }
        } else if (events & (POLLHUP | POLLERR)) {
            return Drop(l);
        }
        l.host.Tick(now);
        Bytes o = l.host.TakeOutput();
        l.out.insert(l.out.end(), o.begin(), o.end());
        // Ending only marks the line, so its last output can still drain, over several turns if
        // needed.
        if (l.host.Ended()) l.closing = true;
        // The silence limit holds only while the host is in its dialogue; after that a quiet
        // player is not cut off here.
        if (!l.closing && l.host.InDialogue() && Later(now, l.lastHeard + uint32_t(options_.loginTimeoutMs))) {
            l.out.insert(l.out.end(), idleLine, idleLine + sizeof idleLine - 1);
            l.closing = true;
        }
        Flush(l);
        // Measured after the flush, so only bytes the kernel would not take count towards the
        // limit.
        if (l.out.size() > options_.queueLimit) {
            std::fprintf(stderr, "elxsim: dropped a line that stopped reading\n");
            return Drop(l);
        }
        if (l.closing && l.out.empty()) Drop(l);
    }

    void Flush(Line& l) {
        while (!l.out.empty()) {
            ssize_t k = send(l.fd, l.out.data(), l.out.size(), MSG_NOSIGNAL);
            if (k <= 0) {
                // A full kernel buffer leaves the rest for a later turn. On a real error nobody
                // can receive the queue, so it is emptied and the line marked, which makes Serve
                // drop it.
                if (k < 0 && errno != EAGAIN && errno != EINTR) l.out.clear(), l.closing = true;
                return;
            }
            l.out.erase(l.out.begin(), l.out.begin() + k);
        }
    }

    // Serve returns straight after calling this and the sweep follows in the same turn, so the
    // descriptor is closed only once.
    void Drop(Line& l) {
        close(l.fd);
        l.fd = -1;
        l.host.HangUp();  // the relay leaves the battle now, not when the line is swept away
    }

    ServerOptions options_;
    std::vector<int> listeners_;
    // Declared before lines_ and so destroyed after it: the hosts are given a pointer to this
    // arena.
    Arena arena_;
    std::vector<std::unique_ptr<Line>> lines_;
    std::vector<pollfd> polled_;
};

}  // namespace

int RunServer(const ServerOptions& options) {
    std::vector<int> listeners = Listen(options.listenAt, options.allowRemote);
    if (listeners.empty()) return 1;
    Server(options, std::move(listeners)).Run();
    return 0;
}

}  // namespace elx
