// elxsim --listen --web from a browser's side: the folder's files and the
// refusals around them, the WebSocket upgrade and its origin rule, frames
// that break the rules, and raw lines told apart from browsers.
#include "relay_line.h"
#include "web_client.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using relaytest::Listening;
using webtest::Exchange;
using webtest::Frame;
using webtest::WsClient;

namespace fs = std::filesystem;

namespace {

const std::string EntryHeader("\xF2\x03", 2);

// A web folder with a file of each kind, a subfolder, a pipe, a link inside
// it and one out of it, beside a file it must never give.
struct WebFolder {
    fs::path base, dir;
    WebFolder() {
        // mkdtemp replaces the X's in place, so it needs a string of our own that it may write to.
        std::string name = (fs::temp_directory_path() / "elxweb.XXXXXX").string();
        base = mkdtemp(name.data());
        dir = base / "web";
        // The folders must exist before the files are written: an ofstream creates no directories,
        // and Write reports no failure.
        fs::create_directories(dir / "sub");
        // One level above the served folder, where both "/../secret" and the `leak` link point.
        // The tests search replies for this text.
        Write(base / "secret", "not for the web");
        for (const auto& [file, body] : Files) Write(dir / file, body);
        fs::create_symlink(base / "secret", dir / "leak");
        fs::create_symlink("app.js", dir / "alias.js");
        // Opening a pipe to read blocks until someone writes, so a server that opened it like a
        // file would hang here.
        mkfifo((dir / "pipe").c_str(), 0600);
    }
    // Links are removed as links; what they point to is not followed.
    ~WebFolder() { fs::remove_all(base); }
    // The temporary stream is closed at the end of the statement, so the file is complete when
    // this returns.
    static void Write(const fs::path& p, const std::string& body) { std::ofstream(p, std::ios::binary) << body; }

    // The app.wasm body gives its length of 8, as it starts with a zero byte and would otherwise
    // be an empty string.
    static inline const std::pair<const char*, std::string> Files[] = {
        {"index.html", "<html>page</html>"}, {"app.js", "start();"}, {"app.wasm", std::string("\0asm\1\0\0\0", 8)},
        {"opts.json", "{}"}, {"pic.png", "\x89PNG"}, {"look.css", "p{}"}, {"ships.data", "SHIPS"},
        {"sub/index.html", "<html>sub</html>"}};
};

struct Response {
    // Stays 0 when nothing came or the reply does not start as HTTP/1.1, which matches no expected
    // status.
    int status = 0;
    std::string head, body;
};

Response Parse(const std::string& raw) {
    Response r;
    // The number starts after the 9 characters of "HTTP/1.1 ", and atoi stops at the space behind
    // it.
    if (raw.rfind("HTTP/1.1 ", 0) == 0) r.status = std::atoi(raw.c_str() + 9);
    const size_t end = raw.find("\r\n\r\n");
    // The head keeps the CRLF of its last header line, since Has looks for a line with a CRLF on
    // both sides; the body starts after the blank line.
    r.head = raw.substr(0, end == std::string::npos ? raw.size() : end + 2);
    if (end != std::string::npos) r.body = raw.substr(end + 4);
    return r;
}

// Each line in `headers` brings its own CRLF. Passing an empty string gives a request without a
// Host, which one of the cases needs.
std::string Get(const std::string& method, const std::string& target, const std::string& headers = "Host: h\r\n") {
    return method + " " + target + " HTTP/1.1\r\n" + headers + "\r\n";
}

// The header line is there, or none was asked for.
bool Has(const Response& r, const char* header) {
    // The whole line must match, case included. The CRLF in front keeps the text from matching the
    // tail of a longer header line.
    return !header || r.head.find(std::string("\r\n") + header + "\r\n") != std::string::npos;
}

std::string UpgradeRequest(const std::string& headers, const std::string& version = "HTTP/1.1") {
    return "GET /line " + version + "\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

// Connection holds a list here, so the server has to find Upgrade among its entries and not
// compare the whole value.
const std::string Handshake = "Upgrade: websocket\r\nConnection: keep-alive, Upgrade\r\nSec-WebSocket-Version: 13\r\n";
const std::string SampleKey = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";

}  // namespace

TEST(WebServer, ServesTheFolderAndNothingOutsideIt) {
    WebFolder folder;
    Listening server({"--web", folder.dir.string()});
    ASSERT_GT(server.port, 0);
    struct Case { std::string target; int status; const char* type; std::string body; };
    // A path ending in a slash gives that folder's index.html, while "/sub" without one is not
    // found. The query is ignored, %61 is read as 'a', and a link that stays inside the folder is
    // followed. The link out and the pipe answer 404 just like a missing file. Climbing with "..",
    // plain or escaped, a bad escape, a zero byte and a target without a leading slash are bad
    // requests, 400.
    const Case cases[] = {
        {"/", 200, "text/html; charset=utf-8", "<html>page</html>"},
        {"/app.js", 200, "text/javascript; charset=utf-8", "start();"},
        {"/app.wasm", 200, "application/wasm", std::string("\0asm\1\0\0\0", 8)},
        {"/opts.json", 200, "application/json", "{}"},
        {"/pic.png", 200, "image/png", "\x89PNG"},
        {"/look.css", 200, "text/css; charset=utf-8", "p{}"},
        {"/ships.data", 200, "application/octet-stream", "SHIPS"},
        {"/alias.js?v=2", 200, "text/javascript; charset=utf-8", "start();"},
        {"/sub/", 200, "text/html; charset=utf-8", "<html>sub</html>"},
        {"/%61pp.js", 200, "text/javascript; charset=utf-8", "start();"},
        {"/nope.js", 404, nullptr, ""},
        {"/sub", 404, nullptr, ""},
        {"/leak", 404, nullptr, ""},
        {"/pipe", 404, nullptr, ""},
        {"/../secret", 400, nullptr, ""},
        {"/%2e%2e/secret", 400, nullptr, ""},
        {"/sub/%2E%2E/..%2fsecret", 400, nullptr, ""},
        {"/%zz", 400, nullptr, ""},
        {"/app%00.js", 400, nullptr, ""},
        {"app.js", 400, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // No end text is given, so this reads until the server closes; the body is then complete
        // and can be compared whole.
        const Response r = Parse(Exchange(server.port, Get("GET", c.target)));
        EXPECT_EQ(r.status, c.status) << r.head;
        // Checked for each status, so an error page may not carry the file's text either.
        EXPECT_EQ(r.body.find("not for the web"), std::string::npos);
        // Refusals have no type to compare, and adding the null `type` to a string below would be
        // undefined.
        if (c.status != 200) continue;
        EXPECT_TRUE(Has(r, (std::string("Content-Type: ") + c.type).c_str())) << r.head;
        // The size counts bytes, zeros included: 8 for app.wasm.
        EXPECT_TRUE(Has(r, ("Content-Length: " + std::to_string(c.body.size())).c_str())) << r.head;
        EXPECT_EQ(r.body, c.body);
    }
}

TEST(WebServer, RefusesWhatIsNotAPlainRequestForAFile) {
    WebFolder folder;
    Listening server({"--web", folder.dir.string()});
    ASSERT_GT(server.port, 0);
    // `header` is a line the reply must hold, or null for none; `body` says whether the reply must
    // have a body.
    struct Case { const char* name; std::string request; int status; const char* header; bool body; };
    // HEAD reports the length GET would give, 8 for app.wasm, but sends no body, not even with a
    // 404. The endless header has no blank line at all, so the server must refuse it for its size
    // instead of waiting for the end. A plain GET of the line's own path is told to upgrade, 426.
    const Case cases[] = {
        {"HEAD has no body", Get("HEAD", "/app.wasm"), 200, "Content-Length: 8", false},
        {"HEAD of a missing file", Get("HEAD", "/nope"), 404, nullptr, false},
        {"POST", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello", 405, "Allow: GET, HEAD", true},
        {"DELETE", Get("DELETE", "/app.js"), 405, "Allow: GET, HEAD", true},
        {"no Host in 1.1", Get("GET", "/", ""), 400, nullptr, true},
        {"two Hosts", Get("GET", "/", "Host: a\r\nHost: b\r\n"), 400, nullptr, true},
        {"no version", "GET /\r\n\r\n", 400, nullptr, true},
        {"unknown version", "GET / HTTP/2.0\r\nHost: h\r\n\r\n", 400, nullptr, true},
        {"header without a colon", Get("GET", "/", "Host: h\r\nno colon\r\n"), 400, nullptr, true},
        {"folded header", Get("GET", "/", "Host: h\r\n folded\r\n"), 400, nullptr, true},
        {"oversized header", Get("GET", "/", "Host: h\r\nX-Big: " + std::string(9000, 'a') + "\r\n"), 431, nullptr, true},
        {"endless header", "GET / HTTP/1.1\r\nX: " + std::string(9000, 'a'), 431, nullptr, true},
        {"the line without an upgrade", Get("GET", "/line"), 426, "Upgrade: websocket", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Response r = Parse(Exchange(server.port, c.request));
        EXPECT_EQ(r.status, c.status) << r.head;
        EXPECT_TRUE(Has(r, c.header)) << r.head;
        // An exact match both ways: a body where none may come fails as much as a missing one.
        EXPECT_EQ(r.body.empty(), !c.body) << r.body;
    }
}

TEST(WebServer, UpgradesTheLineOnlyForItsOwnPagesAndRightHandshakes) {
    // No web folder is given; the upgrade has to work without one.
    Listening server({});
    ASSERT_GT(server.port, 0);
    const std::string port = std::to_string(server.port);
    struct Case { const char* name; std::string request; int status; const char* header; };
    // Each refused case departs from a good handshake in one respect, so the status points at that
    // rule alone. The accept value in the first case is computed from SampleKey, so the two must
    // change together. The server's port is only known at run time, which is why the origins of
    // its own pages are put together here; the host name in an origin is matched without regard to
    // case, but another port makes it a foreign page.
    const Case cases[] = {
        {"no page", UpgradeRequest(Handshake + SampleKey), 101, "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo="},
        {"own page", UpgradeRequest(Handshake + SampleKey + "Origin: http://127.0.0.1:" + port + "\r\n"), 101, nullptr},
        {"own page by name", UpgradeRequest(Handshake + SampleKey + "Origin: http://LocalHost:" + port + "\r\n"), 101, nullptr},
        {"asks for binary",
         UpgradeRequest(Handshake + SampleKey + "Sec-WebSocket-Protocol: chat, binary\r\n"), 101, "Sec-WebSocket-Protocol: binary"},
        {"foreign page", UpgradeRequest(Handshake + SampleKey + "Origin: http://games.example\r\n"), 403, nullptr},
        {"other port", UpgradeRequest(Handshake + SampleKey + "Origin: http://127.0.0.1:1\r\n"), 403, nullptr},
        {"opaque page", UpgradeRequest(Handshake + SampleKey + "Origin: null\r\n"), 403, nullptr},
        {"old version", UpgradeRequest("Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 8\r\n" + SampleKey),
         426, "Sec-WebSocket-Version: 13"},
        {"short key", UpgradeRequest(Handshake + "Sec-WebSocket-Key: c2hvcnQ=\r\n"), 400, nullptr},
        {"key not base64", UpgradeRequest(Handshake + "Sec-WebSocket-Key: !!!!!!!!!!!!!!!!!!!!!!==\r\n"), 400, nullptr},
        {"no key", UpgradeRequest(Handshake), 400, nullptr},
        {"no connection upgrade",
         UpgradeRequest("Upgrade: websocket\r\nConnection: keep-alive\r\nSec-WebSocket-Version: 13\r\n" + SampleKey), 400, nullptr},
        {"HTTP/1.0", UpgradeRequest(Handshake + SampleKey, "HTTP/1.0"), 400, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops at the end of the head: after a 101 the line stays open, and waiting for a close
        // would cost the full 3 seconds.
        const Response r = Parse(Exchange(server.port, c.request, "\r\n\r\n"));
        EXPECT_EQ(r.status, c.status) << r.head;
        EXPECT_TRUE(Has(r, c.header)) << r.head;
    }
}

TEST(WebServer, OptionsLetOtherPagesOpenTheLine) {
    struct Case { std::vector<std::string> args; std::string origin, host; int status; };
    // With --allow-remote a page is accepted when its origin agrees with the Host it asked for, so
    // player.lan passes and games.example does not. With --allow-origin the one named origin is
    // accepted although the Host differs; case is ignored, but port 8001 does not pass for 8000.
    const Case cases[] = {
        {{}, "http://player.lan:5000", "player.lan:5000", 403},
        {{"--allow-remote"}, "http://player.lan:5000", "player.lan:5000", 101},
        {{"--allow-remote"}, "http://games.example", "player.lan:5000", 403},
        {{"--allow-origin", "http://Page.example:8000"}, "http://page.example:8000", "127.0.0.1", 101},
        {{"--allow-origin", "http://page.example:8000"}, "http://page.example:8001", "127.0.0.1", 403},
    };
    for (const Case& c : cases) {
        // args[0] is read only when there are arguments; the first case has none.
        SCOPED_TRACE(c.origin + (c.args.empty() ? "" : " with " + c.args[0]));
        // The options are fixed when the server starts, so each case runs one of its own.
        Listening server(c.args);
        ASSERT_GT(server.port, 0);
        const std::string request = "GET /line HTTP/1.1\r\nHost: " + c.host + "\r\n" + Handshake + SampleKey +
                                    "Origin: " + c.origin + "\r\n\r\n";
        EXPECT_EQ(Parse(Exchange(server.port, request, "\r\n\r\n")).status, c.status);
    }
}

TEST(WebSocketLine, FramesAreReassembledAnsweredOrRefused) {
    Listening server({});
    ASSERT_GT(server.port, 0);
    using Frames = std::vector<std::pair<uint8_t, std::string>>;  // first byte, payload
    // One conversation: the frames to send, the control frames expected back, what the line itself
    // may say, and whether the server then closes.
    struct Case {
        const char* name;
        Frames send;
        // False sends the frames without a mask, which the server must refuse from a client.
        bool masked;
        std::vector<Frame> answers;  // control frames that come back, in order
        const char* data;            // text the line's bytes hold ("": none at all), or null
        bool ends;
        size_t unsent = 0;           // bytes kept back at the end, for a frame that never completes
    };
    // A close code is two bytes, high byte first: 0x03 0xE8 is 3 * 256 + 232 = 1000.
    const std::string code1000("\x03\xE8", 2), code1002("\x03\xEA", 2), code1003("\x03\xEB", 2), code1009("\x03\xF1", 2);
    // In the first byte 0x80 marks the last fragment and the low four bits are the opcode, so
    // 0x02, 0x00, 0x80 is a binary message in three parts. The first case joins "AT", "DT555" and
    // "0123\r" into one dial command, with a ping answered in between. A ping may carry at most
    // 125 bytes, so 126 is refused. In the oversized message each 40000-byte part is acceptable
    // and only the sum of 80000 is too much.
    const Case cases[] = {
        {"fragments around a ping", {{0x02, "AT"}, {0x89, "p1"}, {0x00, "DT555"}, {0x80, "0123\r"}}, true, {{10, "p1"}},
         "CONNECT", false},
        {"an unfinished message", {{0x02, "ATDT5550123\r"}, {0x89, "p2"}}, true, {{10, "p2"}}, "", false},
        {"ping", {{0x89, "are you there"}}, true, {{10, "are you there"}}, nullptr, false},
        {"pong is taken quietly", {{0x8A, "x"}, {0x89, "y"}}, true, {{10, "y"}}, nullptr, false},
        {"close", {{0x88, code1000 + "bye"}}, true, {{8, code1000}}, nullptr, true},
        {"nothing after the close", {{0x82, "ATDT5550123\r"}, {0x88, code1000}}, true, {{8, code1000}}, "", true},
        {"close without a code", {{0x88, ""}}, true, {{8, ""}}, nullptr, true},
        {"close with a code never sent", {{0x88, "\x03\xED"}}, true, {{8, code1002}}, nullptr, true},
        {"unmasked", {{0x82, "ATDT\r"}}, false, {{8, code1002}}, nullptr, true},
        {"text", {{0x81, "ATDT\r"}}, true, {{8, code1003}}, nullptr, true},
        {"continuation first", {{0x80, "ATDT\r"}}, true, {{8, code1002}}, nullptr, true},
        {"binary inside a message", {{0x02, "AT"}, {0x82, "DT\r"}}, true, {{8, code1002}}, nullptr, true},
        {"reserved bit", {{0xC2, "ATDT\r"}}, true, {{8, code1002}}, nullptr, true},
        {"unknown opcode", {{0x83, "ATDT\r"}}, true, {{8, code1002}}, nullptr, true},
        {"long ping", {{0x89, std::string(126, 'p')}}, true, {{8, code1002}}, nullptr, true},
        {"oversized frame, refused before its body", {{0x82, std::string(70000, 'a')}}, true, {{8, code1009}}, nullptr,
         true, 70000},
        {"oversized message", {{0x02, std::string(40000, 'a')}, {0x80, std::string(40000, 'a')}}, true, {{8, code1009}},
         nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WsClient ws;
        ASSERT_TRUE(ws.Open(server.port, "")) << ws.response();
        std::string bytes;  // in one write, so that the server takes them in one read
        for (const auto& [first, payload] : c.send) bytes += WsClient::Encode(first, payload, c.masked);
        // For the oversized frame this leaves 70014 - 70000 = 14 bytes: two of header, eight of
        // length and four of mask. The server has to refuse on the length alone.
        ws.SendRaw(bytes.substr(0, bytes.size() - c.unsent));
        std::vector<Frame> answers;
        std::string data;
        Frame f;
        auto done = [&] {
            // For a case that ends this never holds, so the loop reads on until the line closes or
            // 2 seconds bring no frame, and any extra answer is caught. An empty `data` is found
            // at once, which is why the loop for unwanted bytes follows.
            return answers.size() >= c.answers.size() && (!c.data || data.find(c.data) != std::string::npos) && !c.ends;
        };
        // Binary frames are the line's own bytes and are joined; whatever else comes is kept as an
        // answer, in order.
        auto take = [&] {
            if (f.opcode == 2) data += f.payload;
            else answers.push_back(f);
        };
        while (!done() && ws.Next(f, 2000)) take();
        // Bytes that must not come have had their time.
        while (c.data && !*c.data && ws.Next(f, 300)) take();
        // Must stop the test when it fails, since the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(answers.size(), c.answers.size());
        for (size_t i = 0; i < answers.size(); ++i) {
            EXPECT_EQ(answers[i].opcode, c.answers[i].opcode);
            EXPECT_EQ(answers[i].payload, c.answers[i].payload);
        }
        // Null accepts any bytes, a text has to be among them, and an empty text demands that
        // there were none.
        EXPECT_TRUE(!c.data || (*c.data ? data.find(c.data) != std::string::npos : data.empty())) << data;
        // Checks the other cases too: after a ping or an unfinished message the line must still be
        // open.
        EXPECT_EQ(ws.closed(), c.ends);
    }
}

TEST(WebSocketLine, RawLinesAreToldApartFromBrowsers) {
    WebFolder folder;
    Listening server({"--web", folder.dir.string()});
    ASSERT_GT(server.port, 0);
    // A request that trickles in is still one; a modem command at once is a raw line.
    const int fd = webtest::ConnectLoopback(server.port);
    ASSERT_GE(fd, 0);
    const std::string request = Get("GET", "/opts.json");
    // One byte at a time with 2 ms between them: the 36 bytes take at least 72 ms, so the server
    // has to decide what the line is while it holds only part of the method.
    for (char ch : request) {
        ASSERT_EQ(write(fd, &ch, 1), 1);
        usleep(2000);
    }
    std::string got;
    char buf[512];
    // Bounds the loop below: if the server never closes, recv fails after 3 seconds and the test
    // goes on to its check.
    timeval tv{3, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) got.append(buf, size_t(n));
    close(fd);
    EXPECT_EQ(Parse(got).status, 200) << got;
    EXPECT_NE(Exchange(server.port, "AT\r", "OK").find("OK"), std::string::npos);

    // A raw line in the relay phase that waits for the relay to speak first is heard.
    Listening relay({"--relay"});
    ASSERT_GT(relay.port, 0);
    // The request is empty, so nothing is ever sent; the server has to take the line for a raw one
    // from its silence and speak first.
    EXPECT_NE(Exchange(relay.port, "", EntryHeader).find(EntryHeader), std::string::npos);
}

TEST(WebSocketLine, AFullServerSaysSoAndAStalledRequestIsClosed) {
    Listening server({"--max-players", "1", "--login-timeout", "1"});
    ASSERT_GT(server.port, 0);
    WsClient first, second;
    // Takes the only seat, so it has to be opened before the second line.
    ASSERT_TRUE(first.Open(server.port, ""));
    // The upgrade succeeds even though the server is full; the refusal then comes as ordinary
    // data, followed by a close frame.
    ASSERT_TRUE(second.Open(server.port, ""));
    EXPECT_NE(second.ReadUntil("server full", 2000).find("server full"), std::string::npos);
    Frame f;
    // ReadUntil stopped at the frame with the text, so the next frame must be the close itself.
    ASSERT_TRUE(second.Next(f, 2000));
    EXPECT_EQ(f.opcode, 8);
    // 0x03 0xF5 is 3 * 256 + 245 = 1013.
    EXPECT_EQ(f.payload, std::string("\x03\xF5", 2)) << "try again later";

    // A request that never ends holds no connection past the timeout.
    const int stalled = webtest::ConnectLoopback(server.port);
    // The request stops after "Host:", so the blank line that would complete it never comes.
    ASSERT_EQ(write(stalled, "GET / HTTP/1.1\r\nHost:", 21), 21);
    EXPECT_TRUE(webtest::ClosesWithin(stalled, 3000));
    close(stalled);
    // Nothing has read this line since it was opened; what the server sent meanwhile is still
    // waiting, so the text is found even if the close came earlier.
    EXPECT_TRUE(first.ReadUntil("NO CARRIER", 3000).find("NO CARRIER") != std::string::npos)
        << "the seated line, silent at the modem, is closed as a raw one is";
}

// Debian's websocket-client, a client of its own, dials, logs in with a
// fragmented name, starts the relay, pings and closes.
TEST(WebSocketLine, AnIndependentClientPlaysTheLine) {
    Listening server({});
    ASSERT_GT(server.port, 0);
    // A raw string, so \r and \xf2 reach Python as escapes. The name goes out as "sur" and "fer\r"
    // in two fragments, and "surfer" must come back before the password prompt. Each step prints a
    // line that is compared at the end; a wait of over 5 seconds raises an error and ends the
    // script with a failure status.
    const char script[] = R"(
import sys, websocket
from websocket import ABNF
port = sys.argv[1]
ws = websocket.create_connection("ws://127.0.0.1:%s/line" % port, origin="http://127.0.0.1:%s" % port, timeout=5)
def until(text):
    got = b""
    while text not in got:
        got += ws.recv()
    return got
ws.send_binary(b"ATDT5550123\r")
print("dialled", b"CONNECT" in until(b"login: "))
ws.send_frame(ABNF.create_frame(b"sur", ABNF.OPCODE_BINARY, fin=0))
ws.send_frame(ABNF.create_frame(b"fer\r", ABNF.OPCODE_CONT, fin=1))
print("login", b"surfer" in until(b"Password: "))
ws.send_binary(b"x\r")
until(b"$ ")
ws.send_binary(b"elx\r")
print("entry", b"\xf2\x03" in until(b"\xf2\x03"))
ws.ping(b"still there")
while True:
    op, frame = ws.recv_data_frame(True)
    if op == ABNF.OPCODE_PONG:
        print("pong", frame.data.decode())
        break
ws.send_close(websocket.STATUS_NORMAL)
while True:
    op, frame = ws.recv_data_frame(True)
    if op == ABNF.OPCODE_CLOSE:
        print("closed", int.from_bytes(frame.data[:2], "big"))
        break
)";
    // The process id keeps test runs at the same time from writing to one another's script.
    const fs::path file = fs::temp_directory_path() / ("elxweb-client-" + std::to_string(getpid()) + ".py");
    WebFolder::Write(file, script);
    // Debian's interpreter, for which the package is installed.
    FILE* p = popen(("timeout 20 /usr/bin/python3 " + file.string() + " " + std::to_string(server.port) + " 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    // Waits for the script to finish and gives its status, which is not 0 after a Python error or
    // the time limit.
    EXPECT_EQ(pclose(p), 0) << out;
    fs::remove(file);
    // Compared whole, so a missing, extra or reordered line fails too. The last one shows that the
    // server answered the close with the same code, 1000.
    EXPECT_EQ(out, "dialled True\nlogin True\nentry True\npong still there\nclosed 1000\n");
}
