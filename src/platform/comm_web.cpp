// The lines of a browser: each a WebSocket ("ws://HOST:PORT/PATH" or
// "wss://..."), the line's bytes both ways as binary messages. The socket
// opens while the program goes on: bytes written before it is open wait in
// the transmit queue. Its end is the line's hang-up. The page's side is in
// web/library.js; a socket's events wake the idle wait themselves.
#include <string>

#include "platform/comm_line.h"

extern "C" {
void qbx_line_default(char* buf, int size);
int qbx_line_open(int id, const char* url, char* why, int size);
void qbx_line_close(int id);
int qbx_line_state(int id, char* why, int size);
int qbx_line_pending(int id);
int qbx_line_read(int id, uint8_t* buf, int size);
void qbx_line_send(int id, const uint8_t* bytes, int size);
}

namespace plat::line {

namespace {

enum State { Connecting = 0, Open = 1, Ended = 2 };

bool isSocketAddress(const std::string& device) {
    return device.compare(0, 5, "ws://") == 0 || device.compare(0, 6, "wss://") == 0;
}

State stateOf(int id, std::string& why) {
    char text[200] = "";
    State s = State(qbx_line_state(id, text, sizeof text));
    why = text;
    return s;
}

}  // namespace

// The page's own origin, which serves the line beside the page.
std::string defaultDevice(int) {
    char url[512] = "";
    qbx_line_default(url, sizeof url);
    return url;
}

bool open(int id, const std::string& device, std::string& why) {
    if (!isSocketAddress(device)) {
        why = "not a ws:// or wss:// address";
        return false;
    }
    char text[200] = "";
    if (qbx_line_open(id, device.c_str(), text, sizeof text)) return true;
    why = text;
    return false;
}

void close(int id, bool, std::string&) { qbx_line_close(id); }

// A socket has no rate, parity or stop bits.
int16_t apply(int, const CommDcb&) { return 0; }

Ready ready(int id, std::string& why) {
    if (qbx_line_pending(id) > 0) return Ready::Data;
    return stateOf(id, why) == Ended ? Ready::Ended : Ready::Nothing;
}

Io read(int id, uint8_t* buf, size_t size, size_t& got, std::string& why) {
    got = size_t(qbx_line_read(id, buf, int(size)));
    if (got > 0) return Io::Some;
    return stateOf(id, why) == Ended ? Io::Gone : Io::Later;
}

// The browser buffers what the socket has not sent yet: an open socket takes it all.
Io write(int id, const uint8_t* bytes, size_t size, size_t& put, std::string& why) {
    State s = stateOf(id, why);
    if (s == Ended) return Io::Gone;
    if (s == Connecting) return Io::Later;
    qbx_line_send(id, bytes, int(size));
    put = size;
    return Io::Some;
}

int pendingIn(int id) { return qbx_line_pending(id); }
int pendingOut(int) { return 0; }

// As a TCP connection's, what a new socket brings is the far side's first words.
void flush(int, int) {}

int waitFds(int, bool, int*, int) { return 0; }

}  // namespace plat::line
