// The practice relay run as its own process on a real pseudo-terminal, and
// a reader that cuts what it sends into the relay's packets.
#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace relaytest {

struct Packet {
    int type;
    std::vector<uint8_t> body;
};

class RelayLine {
public:
    // Runs elxsim (beside the client) with the arguments on a new pty.
    explicit RelayLine(const std::vector<std::string>& args);
    // Runs `sh -c command` on a new pty with PATH starting at the bin folder.
    static RelayLine Shell(const std::string& command);
    ~RelayLine();
    RelayLine(RelayLine&& other) noexcept;
    RelayLine(const RelayLine&) = delete;

    bool ok() const { return master_ >= 0; }
    void send(const std::string& s) { send(std::vector<uint8_t>(s.begin(), s.end())); }
    void send(const std::vector<uint8_t>& bytes);
    // Everything that arrives within ms milliseconds.
    std::string read(int ms);
    // Reads until the text appears or ms pass; returns all read.
    std::string readUntil(const std::string& text, int ms);
    // True when the process has ended within ms.
    bool ended(int ms);

private:
    RelayLine() = default;
    int master_ = -1;
    pid_t pid_ = -1;
};

// elxsim --listen on a loopback port of its own choosing, read off its
// "listening on" line; port is -1 when it did not listen.
struct Listening {
    RelayLine line;
    int port = -1;
    explicit Listening(std::vector<std::string> args);
};

// Cuts a byte stream into packets the way the client's framer does: bytes
// below 0xE0 between packets are skipped; a packet cut off at the end is dropped.
std::vector<Packet> Packets(const std::string& bytes);
int CountType(const std::vector<Packet>& ps, int type);
std::vector<std::string> Texts(const std::vector<Packet>& ps, int type);

}  // namespace relaytest
