#include "server.h"

#include "arena.h"
#include "web.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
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

constexpr int PollMs = 20;
constexpr int Backlog = 16;
// Small kernel buffers keep most of what a slow reader has not taken in our
// queue, where its bound applies.
constexpr int SendBuffer = 4 * 1024;
// A browser sends its request at once; a raw line in the relay phase may
// wait for the relay to speak first.
constexpr uint32_t SniffMs = 500;
constexpr uint32_t LingerMs = 1000;
constexpr int PageConnections = 16;  // beyond the players, for pages loading
constexpr size_t FileChunk = 16 * 1024;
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

struct Line {
    Line(int fd, uint32_t now) : fd(fd), opened(now), lastHeard(now) {}

    int fd;
    uint32_t opened, lastHeard;
    Opening kind = Opening::Unknown;  // until the first bytes tell
    bool webSocket = false;           // an upgraded HTTP line
    std::unique_ptr<Host> host;       // a player's line
    std::string request;              // the first bytes, an HTTP request so far
    FrameReader frames;
    int file = -1;                    // a file to send once `out` has gone
    Bytes out;
    bool closing = false;             // end once the queue has gone out
    bool lingering = false;           // our side is shut: reading what the peer still sends
};

class Server {
public:
    Server(const ServerOptions& options, std::vector<int> listeners, Site site)
        : options_(options), listeners_(std::move(listeners)), site_(std::move(site)),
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
        for (;;) {
            int fd = accept(listener, nullptr, nullptr);
            if (fd < 0) return;
            if (int(lines_.size()) >= options_.maxPlayers + PageConnections) {
                (void)!send(fd, fullLine, sizeof fullLine - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                close(fd);
                continue;
            }
            NonBlocking(fd);
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            lines_.push_back(std::make_unique<Line>(fd, now));
        }
    }

    void Serve(Line& l, short events, uint32_t now) {
        if (events & POLLIN) {
            uint8_t buf[4096];
            ssize_t n = read(l.fd, buf, sizeof buf);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return Drop(l);
            if (n > 0 && !l.closing) {
                Take(l, buf, size_t(n), now);
                l.lastHeard = now;
            }
        } else if (events & (POLLHUP | POLLERR)) {
            return Drop(l);
        }
        if (l.lingering) {
            if (Later(now, l.lastHeard + LingerMs)) Drop(l);
            return;
        }
        if (l.kind == Opening::Unknown && Later(now, l.opened + SniffMs)) Seat(l, now);
        if (l.host) Converse(l, now);
        if (!l.closing && Later(now, l.lastHeard + uint32_t(options_.loginTimeoutMs)) &&
            (!l.host || l.host->InDialogue())) {
            if (l.host) Say(l, idleLine, sizeof idleLine - 1);
            Close(l, CloseNormal);
        }
        Flush(l, now);
        if (l.host && l.out.size() > options_.queueLimit) {
            std::fprintf(stderr, "elxsim: dropped a line that stopped reading\n");
            return Drop(l);
        }
        if (l.closing && l.out.empty() && l.file < 0) Linger(l, now);
    }

    // Bytes from the peer, by what the line has turned out to be.
    void Take(Line& l, const uint8_t* bytes, size_t n, uint32_t now) {
        if (l.webSocket) return Unframe(l, bytes, n, now);
        if (l.host) return l.host->Feed(bytes, n, now);
        l.request.append(reinterpret_cast<const char*>(bytes), n);
        if (l.kind == Opening::Unknown) l.kind = Sniff(l.request);
        if (l.kind == Opening::Raw) return Seat(l, now);
        if (l.kind == Opening::Http) Respond(l, now);
    }

    void Respond(Line& l, uint32_t now) {
        const Reply reply = Answer(l.request, site_);
        if (!reply.complete) return;
        l.out.insert(l.out.end(), reply.head.begin(), reply.head.end());
        l.file = reply.file;
        if (!reply.upgrade) return Close(l, CloseNormal);
        l.webSocket = true;
        const std::string frames = l.request.substr(reply.used);
        Seat(l, now);
        if (l.host) Unframe(l, reinterpret_cast<const uint8_t*>(frames.data()), frames.size(), now);
    }

    void Unframe(Line& l, const uint8_t* bytes, size_t n, uint32_t now) {
        Bytes data;
        if (!l.frames.Feed(bytes, n, data, l.out)) l.closing = true;
        if (!data.empty()) l.host->Feed(data.data(), data.size(), now);
    }

    // The line becomes a player's, with its own modem, if a seat is free.
    void Seat(Line& l, uint32_t now) {
        if (!l.webSocket) l.kind = Opening::Raw;
        const auto players = std::count_if(lines_.begin(), lines_.end(), [](const auto& o) { return bool(o->host); });
        if (players >= options_.maxPlayers) {
            Say(l, fullLine, sizeof fullLine - 1);
            return Close(l, CloseTryLater);
        }
        int buffer = SendBuffer;  // pages go out at the kernel's pace, a battle at ours
        setsockopt(l.fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        l.host = std::make_unique<Host>(options_.host, now, &arena_);
        if (!l.webSocket && !l.request.empty())
            l.host->Feed(reinterpret_cast<const uint8_t*>(l.request.data()), l.request.size(), now);
        l.request.clear();
    }

    void Converse(Line& l, uint32_t now) {
        l.host->Tick(now);
        Bytes o = l.host->TakeOutput();
        Say(l, o.data(), o.size());
        if (l.host->Ended()) Close(l, CloseNormal);
    }

    // Nothing follows the end of a line, nor a close on a WebSocket.
    void Say(Line& l, const void* bytes, size_t n) {
        if (n == 0 || l.closing) return;
        const uint8_t* p = static_cast<const uint8_t*>(bytes);
        if (l.webSocket) PutFrame(l.out, WsBinary, p, n);
        else l.out.insert(l.out.end(), p, p + n);
    }

    void Close(Line& l, uint16_t code) {
        if (l.webSocket && !l.closing) PutClose(l.out, code);
        l.closing = true;
    }

    void Flush(Line& l, uint32_t now) {
        for (;;) {
            if (l.out.empty() && !Refill(l)) return;
            ssize_t k = send(l.fd, l.out.data(), l.out.size(), MSG_NOSIGNAL);
            if (k <= 0) {
                if (k < 0 && errno != EAGAIN && errno != EINTR) l.out.clear(), l.closing = true, EndFile(l);
                return;
            }
            l.out.erase(l.out.begin(), l.out.begin() + k);
            if (!l.host) l.lastHeard = now;  // a page going out is not an idle line
        }
    }

    // The next piece of the file being sent, if any.
    bool Refill(Line& l) {
        if (l.file < 0) return false;
        l.out.resize(FileChunk);
        const ssize_t n = read(l.file, l.out.data(), FileChunk);
        l.out.resize(size_t(std::max<ssize_t>(n, 0)));
        if (n <= 0) EndFile(l);
        return n > 0;
    }

    void EndFile(Line& l) {
        if (l.file >= 0) close(l.file);
        l.file = -1;
    }

    // Closing at once would reset the connection on bytes the peer sent
    // after the last it has been answered, and the answer could be lost.
    void Linger(Line& l, uint32_t now) {
        shutdown(l.fd, SHUT_WR);
        l.host.reset();
        l.lingering = true;
        l.lastHeard = now;
    }

    void Drop(Line& l) {
        close(l.fd);
        l.fd = -1;
        l.host.reset();  // the relay leaves the battle now, not when the line is swept away
        EndFile(l);
    }

    ServerOptions options_;
    std::vector<int> listeners_;
    Site site_;
    // Declared before lines_ and so destroyed after it: the hosts are given a pointer to this
    // arena.
    Arena arena_;
    std::vector<std::unique_ptr<Line>> lines_;
    std::vector<pollfd> polled_;
};

// The origins of pages served here: every address we listen on, under the
// name it was given as well (v6 addresses only as bound), and "localhost"
// where it is loopback.
std::vector<std::string> OwnOrigins(const std::string& listenAt, const std::vector<int>& listeners) {
    std::string given, unused;
    SplitAddress(listenAt, given, unused);
    std::vector<std::string> origins;
    for (int s : listeners) {
        sockaddr_storage bound{};
        socklen_t len = sizeof bound;
        getsockname(s, reinterpret_cast<sockaddr*>(&bound), &len);
        const std::string address = Numeric(reinterpret_cast<sockaddr*>(&bound), len);
        const std::string port = address.substr(address.rfind(':'));
        origins.push_back("http://" + address);
        if (!given.empty() && given.find(':') == std::string::npos) origins.push_back("http://" + given + port);
        if (IsLoopback(reinterpret_cast<sockaddr*>(&bound))) origins.push_back("http://localhost" + port);
    }
    return origins;
}

}  // namespace

int RunServer(const ServerOptions& options) {
    Site site;
    if (!options.webRoot.empty()) {
        char resolved[PATH_MAX];
        if (!realpath(options.webRoot.c_str(), resolved)) {
            std::fprintf(stderr, "elxsim: --web %s: %s\n", options.webRoot.c_str(), std::strerror(errno));
            return 1;
        }
        site.root = resolved;
    }
    std::vector<int> listeners = Listen(options.listenAt, options.allowRemote);
    if (listeners.empty()) return 1;
    site.origins = OwnOrigins(options.listenAt, listeners);
    site.origins.insert(site.origins.end(), options.allowOrigins.begin(), options.allowOrigins.end());
    site.hostIsOwn = options.allowRemote;
    Server(options, std::move(listeners), std::move(site)).Run();
    return 0;
}

}  // namespace elx
