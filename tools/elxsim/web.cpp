/*
 * Tells HTTP from a raw line by a connection's first bytes, answers one HTTP request, and turns
 * WebSocket frames into message bytes. Nothing here touches a socket: the functions take bytes and
 * return or append the bytes to send. Answer needs the request from its first byte on every call
 * until the reply is complete, then picks a refusal, a file or the upgrade. After an upgrade, the
 * bytes past Reply::used belong to a FrameReader, which keeps partial frames and messages between
 * calls, so each connection needs its own.
 */
#include "web.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace elx {

namespace {

// Counts the request line, the headers and the empty line that ends them.
constexpr size_t LongestRequest = 8192;
// Bounds one frame and also a whole message put together from fragments.
constexpr size_t LongestMessage = 64 * 1024;
// The trailing space is part of the match, so "GETX" is not taken for HTTP. Methods that Answer
// refuses are listed too, so that their senders get a 405 and are not treated as raw lines.
constexpr std::string_view Methods[] = {"GET ", "HEAD ", "POST ", "PUT ", "DELETE ", "OPTIONS ", "PATCH ", "TRACE ",
                                        "CONNECT "};
const char AcceptGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

struct Request {
    std::string method, target, version;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case

    // Returns the first header of that name, or null. The name must be given in lower case, and
    // the pointer holds only while the headers are left unchanged.
    const std::string* Header(std::string_view name) const {
        for (const auto& [n, v] : headers)
            if (n == name) return &v;
        return nullptr;
    }
    bool head() const { return method == "HEAD"; }
};

// The cast matters: std::tolower is undefined for negative values, which a plain char can hold for
// bytes from 0x80 up.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsTokenChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), IsTokenChar); }

// Field values: visible bytes, spaces and tabs; anything else a client has no business sending.
bool IsFieldValue(std::string_view s) {
    // Bytes from 0x80 up pass as well. A lone CR or LF fails, so neither can hide inside a target
    // or a header value.
    return std::all_of(s.begin(), s.end(), [](char c) { return uint8_t(c) >= 0x20 ? c != 0x7F : c == '\t'; });
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// "a, B ,c" holds the token b, in any case.
bool ListHas(const std::string* list, std::string_view token) {
    // A missing header counts as an empty list, so callers can pass the result of Header directly.
    // The token must be in lower case, since only the list's side is lowered. "keep-alive,
    // Upgrade" holds "upgrade".
    if (!list) return false;
    std::string_view rest = *list;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        if (Lower(Trim(rest.substr(0, comma))) == token) return true;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return false;
}

bool ParseRequestLine(std::string_view line, Request& r) {
    // Two single spaces split the line. With fewer than two, b is npos and the line is refused; a
    // third space ends up in the version, which then matches neither accepted text.
    const size_t a = line.find(' '), b = a == std::string_view::npos ? a : line.find(' ', a + 1);
    if (b == std::string_view::npos) return false;
    r.method = line.substr(0, a);
    r.target = line.substr(a + 1, b - a - 1);
    r.version = line.substr(b + 1);
    return IsToken(r.method) && !r.target.empty() && r.target.find(' ') == std::string::npos &&
           IsFieldValue(r.target) && (r.version == "HTTP/1.1" || r.version == "HTTP/1.0");
}

bool ParseHeader(std::string_view line, Request& r) {
    const size_t colon = line.find(':');
    // The name must be a token right up to the colon, so "Host : a" and a continuation line that
    // starts with a space are both refused.
    if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return false;
    const std::string_view value = Trim(line.substr(colon + 1));
    if (!IsFieldValue(value)) return false;
    r.headers.emplace_back(Lower(line.substr(0, colon)), std::string(value));
    return true;
}

// The request line and the headers, up to the empty line.
bool Parse(std::string_view text, Request& r) {
    // The text must still end with the last header's CRLF, so every find in here succeeds. For
    // "GET / HTTP/1.1", CRLF, "Host: a", CRLF, at is 14 and next is 23: the header is the 7 bytes
    // from 16, and the loop stops because 23 + 2 is the text's size, 25.
    size_t at = text.find("\r\n");
    if (!ParseRequestLine(text.substr(0, at), r)) return false;
    while (at + 2 < text.size()) {
        const size_t next = text.find("\r\n", at + 2);
        if (!ParseHeader(text.substr(at + 2, next - at - 2), r)) return false;
        at = next;
    }
    // One Host, and in HTTP/1.1 always one.
    const auto hosts = std::count_if(r.headers.begin(), r.headers.end(), [](const auto& h) { return h.first == "host"; });
    return hosts == 1 || (hosts == 0 && r.version == "HTTP/1.0");
}

std::string Status(int code) {
    switch (code) {
    case 101: return "101 Switching Protocols";
    case 200: return "200 OK";
    case 400: return "400 Bad Request";
    case 403: return "403 Forbidden";
    case 404: return "404 Not Found";
    case 405: return "405 Method Not Allowed";
    case 426: return "426 Upgrade Required";
    case 431:
    default: return "431 Request Header Fields Too Large";
    }
}

// A refusal with its reason as the body (none for HEAD).
Reply Refusal(int code, bool head, const std::string& extra = {}) {
    const std::string body = Status(code) + "\n";
    Reply r;
    r.complete = true;
    r.head = "HTTP/1.1 " + Status(code) + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\n" + extra + "Connection: close\r\n\r\n" + (head ? "" : body);
    return r;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The target's path, percent-decoded; false when it is malformed or climbs out.
bool DecodePath(const std::string& target, std::string& path) {
    if (target.front() != '/') return false;
    const std::string raw = target.substr(0, target.find_first_of("?#"));
    path.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            path += raw[i];
            continue;
        }
        // Both digits must lie inside the string: in "/%4" the index is 1 and 1 + 2 is not below
        // 3, so it is refused. "%41" gives 4 * 16 + 1 = 65, an "A". "%00" is refused because a
        // zero byte would cut the name short in the C calls of OpenInside.
        const int hi = i + 2 < raw.size() ? Hex(raw[i + 1]) : -1, lo = hi < 0 ? -1 : Hex(raw[i + 2]);
        if (lo < 0 || (hi == 0 && lo == 0)) return false;
        path += char(hi * 16 + lo);
        i += 2;
    }
    // Runs on the decoded path, so "/%2e%2e/x" is caught like "/../x". Only whole segments count:
    // "/..a" passes.
    for (size_t at = 0; at != std::string::npos; at = path.find('/', at + 1))
        if (path.compare(at, 4, "/../") == 0 || path.compare(at, std::string::npos, "/..") == 0) return false;
    return true;
}

std::string ContentType(const std::string& path) {
    static const std::pair<std::string_view, std::string_view> types[] = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"}, {".wasm", "application/wasm"}, {".json", "application/json"},
        {".png", "image/png"}, {".css", "text/css; charset=utf-8"}, {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"}, {".txt", "text/plain; charset=utf-8"}};
    const size_t dot = path.rfind('.');
    // A dot in a folder's name is no extension: "/a.b/c" has a slash after its last dot and gets
    // the default type.
    const std::string ext = dot == std::string::npos || path.find('/', dot) != std::string::npos ? "" : Lower(path.substr(dot));
    for (const auto& [e, type] : types)
        if (ext == e) return std::string(type);
    return "application/octet-stream";
}

// The file inside the root the path names, opened, or -1.
int OpenInside(const std::string& root, const std::string& path) {
    char resolved[PATH_MAX];
    // Root and path must not be empty, since back() is called on both; ServeFile checks the root,
    // and DecodePath only accepts paths starting with a slash.
    const std::string wanted = root + path + (path.back() == '/' ? "index.html" : "");
    // Resolves symbolic links, so the comparison below sees where the file really lies. The root
    // must be resolved already, or nothing would match it.
    if (!realpath(wanted.c_str(), resolved)) return -1;
    // The closing slash keeps a sibling out: with the root "/srv/web", "/srv/web2/x" does not
    // start with "/srv/web/".
    const std::string inside = root.back() == '/' ? root : root + "/";
    if (std::string_view(resolved).substr(0, inside.size()) != inside) return -1;
    // Without O_NONBLOCK a pipe in the folder would hold the server up in open().
    const int fd = open(resolved, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    // The opened descriptor is checked, not the name. A folder can be opened for reading too, so a
    // path naming one without a final slash ends here as -1.
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) close(fd);
    else if (fd >= 0) return fd;
    return -1;
}

Reply ServeFile(const Request& r, const std::string& path, const Site& site) {
    const int fd = site.root.empty() ? -1 : OpenInside(site.root, path);
    if (fd < 0) return Refusal(404, r.head());
    struct stat st;
    fstat(fd, &st);
    Reply reply;
    reply.complete = true;
    reply.head = "HTTP/1.1 200 OK\r\nContent-Type: " + ContentType(path.back() == '/' ? "index.html" : path) +
                 "\r\nContent-Length: " + std::to_string(st.st_size) +
                 "\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n";
    // HEAD gets the same headers as GET but no file. Otherwise the open descriptor passes to
    // whoever receives the Reply, who has to close it.
    if (r.head()) close(fd);
    else reply.file = fd;
    return reply;
}

// A page may open the line when it is one of ours; a request from no page may too.
bool OriginAllowed(const Request& r, const Site& site) {
    const std::string* origin = r.Header("origin");
    if (!origin) return true;
    const std::string o = Lower(*origin);
    const std::string* host = r.Header("host");
    if (site.hostIsOwn && host && o == "http://" + Lower(*host)) return true;
    return std::any_of(site.origins.begin(), site.origins.end(), [&](const std::string& own) { return Lower(own) == o; });
}

// 16 bytes in base64: 22 characters of the alphabet and "==".
bool IsKey(const std::string* key) {
    if (!key || key->size() != 24 || key->compare(22, 2, "==") != 0) return false;
    uint8_t raw[18];
    // EVP_DecodeBlock counts the padding as decoded bytes, so 24 characters give 18 and not 16;
    // raw has room for that. The last test refuses a "=" before position 22.
    return EVP_DecodeBlock(raw, reinterpret_cast<const unsigned char*>(key->data()), 24) == 18 &&
           key->find('=') == 22;
}

// Proves to the browser that its key was read: SHA-1 over the key and the fixed text, in base64.
// The 20 digest bytes become 28 characters, and EVP_EncodeBlock adds a zero byte that len leaves
// out. Any change to AcceptGuid makes browsers drop the connection.
std::string AcceptFor(const std::string& key) {
    const std::string joined = key + AcceptGuid;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(joined.data(), joined.size(), digest, &n, EVP_sha1(), nullptr);
    unsigned char text[64];
    const int len = EVP_EncodeBlock(text, digest, int(n));
    return std::string(reinterpret_cast<char*>(text), size_t(len));
}

Reply Upgrade(const Request& r, const Site& site) {
    // A plain page request for the line's path lands here and is told which protocol to use. From
    // the method check below on, the request is a GET, so later refusals pass false for head.
    if (!ListHas(r.Header("upgrade"), "websocket"))
        return Refusal(426, r.head(), "Upgrade: websocket\r\n");
    if (r.method != "GET" || r.version != "HTTP/1.1" || !ListHas(r.Header("connection"), "upgrade") ||
        !IsKey(r.Header("sec-websocket-key")))
        return Refusal(400, r.head());
    const std::string* version = r.Header("sec-websocket-version");
    if (!version || *version != "13") return Refusal(426, false, "Sec-WebSocket-Version: 13\r\n");
    if (!OriginAllowed(r, site)) return Refusal(403, false);
    Reply reply;
    reply.complete = reply.upgrade = true;
    reply.head = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Accept: " + AcceptFor(*r.Header("sec-websocket-key")) + "\r\n";
    // Some socket layers ask for "binary"; the line is that whatever is asked.
    if (ListHas(r.Header("sec-websocket-protocol"), "binary")) reply.head += "Sec-WebSocket-Protocol: binary\r\n";
    reply.head += "\r\n";
    return reply;
}

// Codes a close frame may carry. Those left out, such as 1005, are answered with CloseProtocol.
bool ValidCloseCode(unsigned code) {
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

}  // namespace

// "GE" is still Unknown, "GET " is Http and "AT" is Raw. No bytes at all give Unknown, since an
// empty text begins every method.
Opening Sniff(std::string_view first) {
    for (std::string_view m : Methods) {
        if (first.substr(0, m.size()) == m) return Opening::Http;
        if (first.size() < m.size() && m.substr(0, first.size()) == first) return Opening::Unknown;
    }
    return Opening::Raw;
}

Reply Answer(std::string_view request, const Site& site) {
    const size_t end = request.find("\r\n\r\n");
    if (end == std::string_view::npos || end + 4 > LongestRequest) {
        // An unfinished request within the limit returns a default Reply, whose complete is false,
        // so the caller reads on. Beyond it the 431 leaves used at 0.
        if (request.size() <= LongestRequest) return {};
        return Refusal(431, false);
    }
    Request r;
    Reply reply;
    std::string path;
    // The extra two bytes keep the last header's CRLF, which Parse relies on. DecodePath runs only
    // if Parse succeeded.
    if (!Parse(request.substr(0, end + 2), r) || !DecodePath(r.target, path)) reply = Refusal(400, r.head());
    else if (r.method != "GET" && r.method != "HEAD") reply = Refusal(405, false, "Allow: GET, HEAD\r\n");
    else if (path == LinePath) reply = Upgrade(r, site);
    else reply = ServeFile(r, path, site);
    // Set for refusals as well. Bytes past this point came in with the request, and after an
    // upgrade they are the first frames.
    reply.used = end + 4;
    return reply;
}

// Takes input cut at any point and handles every whole frame in it. Data and reply are appended
// to, and what earlier frames gave stays there even when a later one returns false.
bool FrameReader::Feed(const uint8_t* bytes, size_t n, Bytes& data, Bytes& reply) {
    // After a close nothing more is read or answered, so at most one close frame goes out.
    if (ended_) return false;
    pending_.insert(pending_.end(), bytes, bytes + n);
    size_t at = 0;
    for (;;) {
        const uint8_t* p = pending_.data() + at;
        const size_t have = pending_.size() - at;
        if (have < 2) break;
        if (p[0] & 0x70) return Fail(CloseProtocol, reply);  // no extension was agreed
        if (!(p[1] & 0x80)) return Fail(CloseProtocol, reply);  // a client masks every frame
        const uint8_t opcode = p[0] & 0x0F, len7 = p[1] & 0x7F;
        const size_t lenBytes = len7 == 126 ? 2 : len7 == 127 ? 8 : 0;
        if (have < 2 + lenBytes) break;
        uint64_t len = len7 < 126 ? len7 : 0;
        // Longer lengths come high byte first: 126, 0x01, 0x00 means 256. The eight-byte form
        // exactly fills the 64 bits.
        for (size_t i = 0; i < lenBytes; ++i) len = len << 8 | p[2 + i];
        // Control frames, opcodes 8 and up, must be short and in one piece.
        if (opcode >= WsClose && (len > 125 || !(p[0] & 0x80))) return Fail(CloseProtocol, reply);
        // Tested before the payload is awaited, so a huge announced length is not buffered, and
        // head + len below cannot overflow.
        if (len > LongestMessage) return Fail(CloseTooBig, reply);
        const size_t head = 2 + lenBytes + 4;
        // Nothing of a partial frame is consumed; the next call parses it again from its first
        // byte.
        if (have < head + len) break;
        const uint8_t* mask = p + 2 + lenBytes;
        Bytes payload(p + head, p + head + len);
        // The mask's four bytes repeat over the payload, and XOR with them restores the original.
        for (size_t i = 0; i < payload.size(); ++i) payload[i] ^= mask[i % 4];
        at += head + size_t(len);
        if (!Frame(opcode, p[0] & 0x80, payload, data, reply)) return false;
    }
    // Drops all handled frames in one go and keeps the partial one at the front for the next call.
    pending_.erase(pending_.begin(), pending_.begin() + long(at));
    return true;
}

bool FrameReader::Frame(uint8_t opcode, bool fin, Bytes& payload, Bytes& data, Bytes& reply) {
    switch (opcode) {
    case WsBinary:
        // A new message may not start while another is unfinished. Pings and pongs may come
        // between fragments, as they touch neither message_ nor fragmented_.
        if (fragmented_) return Fail(CloseProtocol, reply);
        message_.clear();
        [[fallthrough]];
    case WsContinuation:
        if (opcode == WsContinuation && !fragmented_) return Fail(CloseProtocol, reply);
        message_.insert(message_.end(), payload.begin(), payload.end());
        // Feed limits single frames only. Three fragments of 30000 bytes each pass there, but the
        // third makes 90000 here and is refused.
        if (message_.size() > LongestMessage) return Fail(CloseTooBig, reply);
        fragmented_ = !fin;
        // Bytes reach the caller only once the message is complete.
        if (fin) data.insert(data.end(), message_.begin(), message_.end());
        return true;
    case WsText: return Fail(CloseUnsupported, reply);  // the line carries bytes, not text
    case WsPing: PutFrame(reply, WsPong, payload.data(), payload.size()); return true;
    case WsPong: return true;
    case WsClose: {
        ended_ = true;
        if (payload.empty()) {
            PutFrame(reply, WsClose, nullptr, 0);
            return false;
        }
        // The code is two bytes, high first: 0x03, 0xE8 is 1000 and is sent back. A single byte
        // cannot hold a code, so it becomes 0 and is answered with CloseProtocol.
        const unsigned code = payload.size() >= 2 ? unsigned(payload[0] << 8 | payload[1]) : 0;
        PutClose(reply, ValidCloseCode(code) ? uint16_t(code) : CloseProtocol);
        return false;
    }
    default: return Fail(CloseProtocol, reply);
    }
}

// Returns false so that callers can report the error and stop in one statement.
bool FrameReader::Fail(uint16_t code, Bytes& reply) {
    PutClose(reply, code);
    ended_ = true;
    pending_.clear();
    return false;
}

void PutFrame(Bytes& out, uint8_t opcode, const uint8_t* payload, size_t n) {
    out.push_back(uint8_t(0x80 | opcode));
    // Picks the shortest length form: 125 fits in one byte, 200 becomes 126, 0, 200, and 70000
    // needs 127 and eight bytes.
    if (n < 126) {
        out.push_back(uint8_t(n));
    } else if (n <= 0xFFFF) {
        out.insert(out.end(), {126, uint8_t(n >> 8), uint8_t(n)});
    } else {
        out.push_back(127);
        for (int shift = 56; shift >= 0; shift -= 8) out.push_back(uint8_t(uint64_t(n) >> shift));
    }
    // With n at 0 the payload may be null, as in the answer to an empty close.
    if (n) out.insert(out.end(), payload, payload + n);
}

void PutClose(Bytes& out, uint16_t code) {
    const uint8_t body[2] = {uint8_t(code >> 8), uint8_t(code)};
    PutFrame(out, WsClose, body, 2);
}

}  // namespace elx
