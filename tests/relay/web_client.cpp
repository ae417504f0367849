/*
 * Gives the tests blocking loopback connections, one-shot HTTP exchanges, a WebSocket client and a
 * TCP-to-WebSocket bridge. Sending and receiving go through two helpers that poll with a time
 * limit, so a peer that stalls cannot hang a test. The client gathers raw bytes in one buffer:
 * Open cuts the HTTP response off its front, and after that frames are cut off as they become
 * whole. Open must therefore come before any frame is sent or read. The bridge holds such a client
 * and has no thread, so bytes move only while its owner calls Pump.
 */
#include "web_client.h"

#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace webtest {

namespace {

// A steady clock, so a change of the system time cannot shorten or stretch a deadline.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

sockaddr_in Loopback(int port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(uint16_t(port));
    return sa;
}

void SendAll(int fd, const std::string& bytes) {
    size_t done = 0;
    const int64_t deadline = NowMs() + 3000;
    while (done < bytes.size() && NowMs() < deadline) {
        // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of killing the
        // test by SIGPIPE; MSG_DONTWAIT keeps a full socket from blocking past the deadline.
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        // A lasting error ends the sending without a report; the caller notices by the answer that
        // does not come. A full buffer or an interruption waits up to 50 ms for room and tries
        // again.
        if (n < 0 && errno != EAGAIN && errno != EINTR) return;
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 50);
    }
}

// What arrives within ms, appended; false once the peer has closed.
bool ReadSome(int fd, std::string& into, int ms) {
    pollfd p{fd, POLLIN, 0};
    // True means "not closed", not "something came", so each caller that loops keeps its own
    // deadline.
    if (poll(&p, 1, ms) <= 0) return true;
    char buf[8192];
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) into.append(buf, size_t(n));
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR));
}

}  // namespace

int ConnectLoopback(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa = Loopback(port);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) close(fd), fd = -1;
    return fd;
}

std::string Exchange(int port, const std::string& request, const std::string& until, int ms) {
    const int fd = ConnectLoopback(port);
    if (fd < 0) return {};
    SendAll(fd, request);
    std::string got;
    const int64_t deadline = NowMs() + ms;
    // An empty `until` must be tested apart: find would report it at position 0 and end the
    // exchange before anything was read.
    while ((until.empty() || got.find(until) == std::string::npos) && NowMs() < deadline &&
           ReadSome(fd, got, int(deadline - NowMs()))) {}
    close(fd);
    return got;
}

bool ClosesWithin(int fd, int ms) {
    const int64_t deadline = NowMs() + ms;
    std::string dropped;
    while (NowMs() < deadline)
        if (!ReadSome(fd, dropped, int(deadline - NowMs()))) return true;
    return false;
}

WsClient::~WsClient() {
    if (fd_ >= 0) close(fd_);
}

bool WsClient::Open(int port, const std::string& headers) {
    fd_ = ConnectLoopback(port);
    if (fd_ < 0) return false;
    // `headers` is empty or whole lines ending in CRLF, because the CRLF added after it has to
    // form the blank line that ends the request.
    SendAll(fd_, "GET /line HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                     "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                     "Sec-WebSocket-Version: 13\r\n" + headers + "\r\n");
    const int64_t deadline = NowMs() + 3000;
    size_t end;
    while ((end = in_.find("\r\n\r\n")) == std::string::npos && NowMs() < deadline)
        if (!ReadSome(fd_, in_, int(deadline - NowMs()))) break;
    if (end == std::string::npos) return false;
    response_ = in_.substr(0, end + 4);
    // Frames may arrive in the same read as the response; they stay in the buffer for Parse.
    in_.erase(0, end + 4);
    return response_.rfind("HTTP/1.1 101 ", 0) == 0;
}

std::string WsClient::Encode(uint8_t first, const std::string& payload, bool mask) {
    // The length takes the shortest of three forms. With masking, 5 bytes give 0x85; 300 give 0xFE
    // 0x01 0x2C; 70000 give 0xFF and eight bytes, high byte first.
    std::string f(1, char(first));
    const uint8_t maskBit = mask ? 0x80 : 0;
    const size_t n = payload.size();
    if (n < 126) {
        f += char(maskBit | n);
    } else if (n <= 0xFFFF) {
        f += char(maskBit | 126);
        f += char(n >> 8);
        f += char(n & 0xFF);
    } else {
        f += char(maskBit | 127);
        for (int shift = 56; shift >= 0; shift -= 8) f += char((uint64_t(n) >> shift) & 0xFF);
    }
    const char key[4] = {0x12, 0x34, 0x56, 0x78};
    if (mask) f.append(key, 4);
    for (size_t i = 0; i < n; ++i) f += char(payload[i] ^ (mask ? key[i % 4] : 0));
    return f;
}

void WsClient::SendRaw(const std::string& bytes) { SendAll(fd_, bytes); }

// A whole unmasked server frame at the front of what has arrived.
bool WsClient::Parse(Frame& frame) {
    // A masked frame from the server is never accepted: it stays in the buffer, and callers see no
    // frame at all.
    if (in_.size() < 2 || (in_[1] & 0x80)) return false;
    const uint8_t len7 = in_[1] & 0x7F;
    const size_t lenBytes = len7 == 126 ? 2 : len7 == 127 ? 8 : 0;
    if (in_.size() < 2 + lenBytes) return false;
    uint64_t len = len7 < 126 ? len7 : 0;
    // The cast keeps a byte above 0x7F from being sign-extended. 0x01 0x2C gives 1 * 256 + 44 =
    // 300.
    for (size_t i = 0; i < lenBytes; ++i) len = len << 8 | uint8_t(in_[2 + i]);
    // An incomplete frame is left untouched, to be parsed from its start once more has arrived.
    if (in_.size() < 2 + lenBytes + len) return false;
    // The FIN bit is dropped and fragments are not joined; each frame is handed out by itself.
    frame.opcode = in_[0] & 0x0F;
    frame.payload = in_.substr(2 + lenBytes, size_t(len));
    in_.erase(0, 2 + lenBytes + size_t(len));
    return true;
}

bool WsClient::Next(Frame& frame, int ms) {
    const int64_t deadline = NowMs() + ms;
    for (;;) {
        // Parsing comes before the closed check, so frames that arrived ahead of the close are
        // still handed out. With ms at 0 there is one read without waiting and one more parse.
        if (Parse(frame)) return true;
        if (closed_) return false;
        const int left = int(deadline - NowMs());
        if (!ReadSome(fd_, in_, left > 0 ? left : 0)) closed_ = true;
        else if (left <= 0) return Parse(frame);
    }
}

std::string WsClient::ReadUntil(const std::string& text, int ms) {
    std::string got;
    const int64_t deadline = NowMs() + ms;
    Frame f;
    // Stops at the frame that completes the text, so a close frame behind it is left for Next.
    // Other kinds of frame met on the way are dropped.
    while (got.find(text) == std::string::npos && NowMs() < deadline)
        if (Next(f, int(deadline - NowMs())) && f.opcode == 2) got += f.payload;
    return got;
}

WsBridge::WsBridge() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the system choose a free port, which getsockname then reports. port_ stays -1 if
    // a step fails.
    sockaddr_in sa = Loopback(0);
    socklen_t len = sizeof sa;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && listen(listener_, 1) == 0 &&
        getsockname(listener_, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
        port_ = ntohs(sa.sin_port);
}

WsBridge::~WsBridge() {
    if (peer_ >= 0) close(peer_);
    if (listener_ >= 0) close(listener_);
}

void WsBridge::Pump() {
    if (peer_ < 0) {
        pollfd p{listener_, POLLIN, 0};
        // Until a player has connected nothing is read from the WebSocket either, so the server's
        // first bytes wait for it.
        if (poll(&p, 1, 0) <= 0) return;
        peer_ = accept(listener_, nullptr, nullptr);
    }
    std::string up;
    if (!ReadSome(peer_, up, 0)) close(peer_), peer_ = -1;
    if (!up.empty()) ws_.SendBinary(up);
    Frame f;
    std::string down;
    while (ws_.Poll(f))
        if (f.opcode == 2) down += f.payload;
    // Payloads that arrive after the player has gone are read and dropped.
    if (!down.empty() && peer_ >= 0) SendAll(peer_, down);
}

}  // namespace webtest
