// The browser's side of elxsim's port, written apart from the server's
// code: plain HTTP exchanges, a WebSocket client that frames and masks as a
// browser does (or breaks the rules on purpose), and a bridge that lets a
// scripted TCP player play over a WebSocket line.
#pragma once
#include <cstdint>
#include <string>

namespace webtest {

// A blocking TCP connection to 127.0.0.1:port, or -1.
int ConnectLoopback(int port);
// Sends the bytes and reads what comes back until the server closes, `until`
// (when given) has come, or ms pass.
std::string Exchange(int port, const std::string& request, const std::string& until = {}, int ms = 3000);

// True when the peer closes fd within ms; what it sends is dropped.
bool ClosesWithin(int fd, int ms);

struct Frame {
    int opcode = -1;
    std::string payload;
};

class WsClient {
public:
    ~WsClient();
    // Sends an upgrade of /line with `headers` added; true on 101.
    bool Open(int port, const std::string& headers);
    int fd() const { return fd_; }
    const std::string& response() const { return response_; }

    // A client's frame; `first` is its first byte: FIN, reserved bits, opcode.
    static std::string Encode(uint8_t first, const std::string& payload, bool mask = true);
    void SendBinary(const std::string& payload) { SendRaw(Encode(0x82, payload)); }
    void SendRaw(const std::string& bytes);
    // The next frame within ms; false when none came or the line closed.
    bool Next(Frame& frame, int ms);
    // Binary payloads until `text` is among them or ms pass; all read.
    std::string ReadUntil(const std::string& text, int ms);
    // Frames are parsed off what has arrived, without waiting.
    bool Poll(Frame& frame) { return Next(frame, 0); }
    bool closed() const { return closed_; }

private:
    bool Parse(Frame& frame);

    int fd_ = -1;
    std::string response_;
    std::string in_;
    bool closed_ = false;
};

// Listens on a loopback port; the one TCP connection made to it is carried
// over a WebSocket line to elxsim, both ways.
class WsBridge {
public:
    WsBridge();
    ~WsBridge();
    bool Open(int serverPort, const std::string& headers) { return ws_.Open(serverPort, headers); }
    int port() const { return port_; }
    // Moves what has arrived on either side.
    void Pump();

private:
    WsClient ws_;
    int listener_ = -1, peer_ = -1, port_ = -1;
};

}  // namespace webtest
