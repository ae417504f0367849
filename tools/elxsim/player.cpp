/*
 * Drives one scripted client over a TCP socket. After Connect the caller runs Pump again and
 * again: it gathers bytes in in_, lets Dialogue answer the text prompts, and from Stage::Entry on
 * has Frame cut the rest into packets for OnPacket. OnPacket answers entry packets with the chosen
 * race and ship, follows lives and deaths through stage_ and fills the public counters. Key, KeyXY
 * and Message build bytes for Send; the relay acts on them only during play.
 */
#include "player.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace elxplay {

namespace {

enum : int { SHIP = 3, MSG = 8, BEGIN = 10, PLIST = 12, ACK = 15, DEAD = 16, DEADPLAYER = 17, ENTRY = 18, QUIT = 19 };

}  // namespace

// Wraps after about 49.7 days, so times have to be compared by their difference, as Send does with
// its deadline.
uint32_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

// The relay reads the top bit of the second byte as the window, so masking it off means window 0.
std::vector<uint8_t> Key(char key) { return {0x05, uint8_t(key & 0x7F)}; }

// Packs two 9-bit coordinates into three bytes: x = 301, y = 203 gives 300 / 4 = 75, then 1 * 64 +
// 200 / 8 = 89, then 3 * 32 = 96. The first of them stays below 128, which leaves the window bit
// 0.
std::vector<uint8_t> KeyXY(char key, int x, int y) {
    return {0x01, uint8_t(key), uint8_t((x & 0x1FC) / 4), uint8_t((x & 3) * 64 + (y & 0x1F8) / 8), uint8_t((y & 7) * 32)};
}

std::vector<uint8_t> Message(char address, const std::string& text) {
    std::vector<uint8_t> m(text.size() + 3);
    m[0] = 0x02;
    m[1] = uint8_t(address);
    std::copy(text.begin(), text.end(), m.begin() + 2);
    m.back() = 0x04;
    return m;
}

Player::Player(std::string name, int race, int shipCode) : name_(std::move(name)), race_(race), shipCode_(shipCode) {}

Player::~Player() {
    if (fd_ >= 0) close(fd_);
}

bool Player::Connect(const std::string& host, int port, int receiveBuffer) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
    for (addrinfo* a = found; a && fd_ < 0; a = a->ai_next) {
        fd_ = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd_ < 0) continue;
        // Set before connect, because the TCP window scale is agreed in the handshake.
        if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        if (connect(fd_, a->ai_addr, a->ai_addrlen) != 0) close(fd_), fd_ = -1;
    }
    freeaddrinfo(found);
    if (fd_ < 0) return false;
    // Connecting may block, but from here on Pump's recv loop has to end with EAGAIN once the
    // socket is drained.
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    const std::string dial = "ATDT5550123\r";
    Send({dial.begin(), dial.end()});
    return true;
}

void Player::Send(const std::vector<uint8_t>& bytes) {
    if (fd_ < 0) return;
    size_t done = 0;
    // After two seconds the rest is dropped, so a relay that stops reading cannot hang the script.
    // A hard error returns without closing; that is left to Pump.
    const uint32_t deadline = NowMs() + 2000;
    while (done < bytes.size() && int32_t(NowMs() - deadline) < 0) {
        ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            pollfd p{fd_, POLLOUT, 0};
            poll(&p, 1, 50);
        }
    }
}

bool Player::Pump(uint32_t now) {
    if (fd_ < 0) return false;
    if (!reading_) return true;
    char buf[8192];
    for (;;) {
        ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n > 0) {
            in_.append(buf, size_t(n));
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            close(fd_);
            fd_ = -1;
        }
        break;
    }
    // Both may run in one call, as packets can already stand behind the last prompt. Bytes that
    // came just before a close are still handled.
    if (stage_ < Stage::Entry) Dialogue();
    if (stage_ >= Stage::Entry) Frame(now);
    return fd_ >= 0;
}

// Waits for the prompt in what has come, then answers it.
void Player::Expect(const std::string& prompt, const std::string& answer, Stage next) {
    const size_t at = in_.find(prompt);
    if (at == std::string::npos) return;
    dialogue_ += in_.substr(0, at + prompt.size());
    in_.erase(0, at + prompt.size());
    std::vector<uint8_t> bytes(answer.begin(), answer.end());
    Send(bytes);
    stage_ = next;
}

// A stage is named for the step already sent: in Stage::Login the name is out and the password
// prompt is awaited. The loop goes on while prompts are answered, since one read may bring
// several.
void Player::Dialogue() {
    Stage before;
    do {
        before = stage_;
        switch (stage_) {
        case Stage::Dial: Expect("login: ", name_ + "\r", Stage::Login); break;
        case Stage::Login: Expect("Password: ", "practice\r", Stage::Password); break;
        case Stage::Password: Expect("$ ", "elx\r", Stage::Entry); break;
        default: break;
        }
    } while (stage_ != before && stage_ < Stage::Entry);
}

// Cuts what has come into packets: bytes below 0xE0 between them are skipped.
void Player::Frame(uint32_t now) {
    size_t i = 0;
    while (i < in_.size()) {
        const uint8_t b = uint8_t(in_[i]);
        if (b < 0xE0) {
            ++i;
            continue;
        }
        // An incomplete packet stays in in_ for the next call. The bytes 0A E8 03 "abc" skip one,
        // give type 8 with three body bytes and end at 6; with only "ab" there, all from E8 on is
        // kept.
        if (i + 2 > in_.size()) break;
        const size_t len = uint8_t(in_[i + 1]);
        if (i + 2 + len > in_.size()) break;
        OnPacket(b & 0x1F, reinterpret_cast<const uint8_t*>(in_.data() + i + 2), len, now);
        i += 2 + len;
    }
    in_.erase(0, i);
}

uint32_t Player::PlayedMs(uint32_t now) const { return playMs_ + (Playing() ? now - lifeStart_ : 0); }

void Player::OnPacket(int type, const uint8_t* body, size_t n, uint32_t now) {
    switch (type) {
    case ENTRY:
        // Race 2 with ship code 4 goes as 68, which the relay splits into 68 >> 5 = 2 and 68 & 31
        // = 4. Until an ACK comes each entry packet is answered, so a refused choice is tried
        // again.
        if (stage_ == Stage::Entry) Send({0x00, uint8_t(race_ * 32 + shipCode_)});
        break;
    case ACK:
        stage_ = Stage::Play;
        // Restarting lastUpdate_ keeps the wait between two lives out of longestGapMs.
        lifeStart_ = lastUpdate_ = now;
        break;
    case DEAD:
        if (stage_ == Stage::Play) playMs_ += now - lifeStart_;
        stage_ = Stage::Entry;
        break;
    case QUIT: stage_ = Stage::Entry; break;
    case BEGIN:
        ++updates;
        if (now - lastUpdate_ > longestGapMs) longestGapMs = now - lastUpdate_;
        lastUpdate_ = now;
        break;
    case SHIP:
        for (size_t r = 0; r + 5 <= n; r += 5) {
            const int slot = body[r + 3] >> 3;
            if (body[r + 2] & 2) ownSlot = slot;
            else if (slot < 20) shipsSeen |= 1u << slot;
        }
        break;
    case PLIST:
        // The name begins at byte 14; in a shorter body n - 14 would wrap around.
        if (n >= 14) {
            std::string name(reinterpret_cast<const char*>(body + 14), n - 14);
            names[body[0] >> 3] = name.substr(0, name.find('\0'));
        }
        break;
    case DEADPLAYER:
        // One bit per slot, lowest first: slot 10 is bit 2 of byte 1.
        for (int slot = 0; slot < 20 && size_t(slot / 8) < n; ++slot)
            if (body[slot / 8] >> (slot % 8) & 1) names.erase(slot);
        break;
    case MSG: messages.emplace_back(reinterpret_cast<const char*>(body), n); break;
    default: break;
    }
}

}  // namespace elxplay
