// HTTP and WebSocket on the server's port: what the first bytes of a
// connection are, the answer to an HTTP request (a file of the web folder, a
// refusal, or the upgrade of the line), and the WebSocket frames both ways.
#pragma once
#include "wire.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace elx {

// The path a browser opens the line on.
inline constexpr char LinePath[] = "/line";

enum class Opening { Unknown, Raw, Http };
// Raw lines start with modem commands, browsers with an HTTP method: Unknown
// while the bytes so far could still become either.
Opening Sniff(std::string_view first);

struct Site {
    std::string root;                  // the web folder, resolved; empty: none
    std::vector<std::string> origins;  // pages that may open a line, "http://host:port"
    bool hostIsOwn = false;            // the Host a request came to is also ours
};

struct Reply {
    bool complete = false;  // else more of the request is to come
    std::string head;       // status line and headers, with a refusal's body
    int file = -1;          // open file to send after `head`
    bool upgrade = false;   // the line speaks WebSocket from now on
    size_t used = 0;        // request bytes taken: any after are frames
};

// The answer to the request that `request` starts with.
Reply Answer(std::string_view request, const Site& site);

// Frames from a browser: message bytes out, answers (pong, close) back.
class FrameReader {
public:
    // False once the line is to end: the peer closed it, or broke a rule and
    // `reply` holds the close that says why.
    bool Feed(const uint8_t* bytes, size_t n, Bytes& data, Bytes& reply);

private:
    bool Frame(uint8_t opcode, bool fin, Bytes& payload, Bytes& data, Bytes& reply);
    bool Fail(uint16_t code, Bytes& reply);

    Bytes pending_;  // a frame not all in yet
    Bytes message_;  // the fragments of a message so far
    bool fragmented_ = false;
    bool ended_ = false;
};

inline constexpr uint8_t WsContinuation = 0, WsText = 1, WsBinary = 2, WsClose = 8, WsPing = 9, WsPong = 10;
inline constexpr uint16_t CloseNormal = 1000, CloseProtocol = 1002, CloseUnsupported = 1003, CloseTooBig = 1009,
                          CloseTryLater = 1013;

// A server's frame: final, unmasked.
void PutFrame(Bytes& out, uint8_t opcode, const uint8_t* payload, size_t n);
void PutClose(Bytes& out, uint16_t code);

}  // namespace elx
