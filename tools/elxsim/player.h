// A scripted player on a TCP line to the practice relay: dials, logs in,
// starts the relay, chooses a race and ship and plays on, choosing again
// after each death. It keeps what a test or a load run asks about.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace elxplay {

class Player {
public:
    // race 0..3, shipCode as the entry packet carries it (class x 4).
    Player(std::string name, int race, int shipCode);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Connects and dials; `receiveBuffer` (bytes, 0 for the
    // system's) keeps a player that stops reading from hiding in kernel buffers.
    bool Connect(const std::string& host, int port, int receiveBuffer = 0);
    int fd() const { return fd_; }
    // Reads what has arrived and answers it; false once the line is closed.
    bool Pump(uint32_t now);
    void Send(const std::vector<uint8_t>& bytes);
    void StopReading() { reading_ = false; }

    bool Playing() const { return stage_ == Stage::Play; }
    bool Closed() const { return fd_ < 0; }
    const std::string& DialogueText() const { return dialogue_; }
    // Time spent in play: from each acknowledgement to the death that ends it.
    uint32_t PlayedMs(uint32_t now) const;

    // Since the first acknowledgement.
    std::map<int, std::string> names;          // player list: slot -> name
    uint32_t shipsSeen = 0;                    // slots met in tactical updates
    std::vector<std::string> messages;
    int ownSlot = -1;
    int updates = 0;
    uint32_t longestGapMs = 0;                 // between two updates in one life

private:
    enum class Stage { Dial, Login, Password, Entry, Play };

    void Dialogue();
    void Frame(uint32_t now);
    void OnPacket(int type, const uint8_t* body, size_t n, uint32_t now);
    void Expect(const std::string& prompt, const std::string& answer, Stage next);

    std::string name_;
    int race_, shipCode_;
    int fd_ = -1;
    bool reading_ = true;
    Stage stage_ = Stage::Dial;
    std::string in_;
    std::string dialogue_;
    uint32_t lifeStart_ = 0, lastUpdate_ = 0, playMs_ = 0;
};

// Client packet bytes.
std::vector<uint8_t> Key(char key);
std::vector<uint8_t> KeyXY(char key, int x, int y);
std::vector<uint8_t> Message(char address, const std::string& text);

uint32_t NowMs();

}  // namespace elxplay
