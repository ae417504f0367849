// The dump of a line recording: one line per event (terminal text or a
// decoded packet, either direction) and a summary, as text or JSON lines.
#pragma once
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "link/record.h"
#include "protocol/layout.h"

class Dumper {
public:
    Dumper(std::ostream& out, bool json) : out_(out), json_(json) {}
    void header(const RecordingHeader& h);
    void event(const LineEvent& e);
    // What is left half-way at the end, then the totals.
    void summary();
    void error(size_t offset, const std::string& why);

private:
    struct Frame {  // the client's receiver state, kept across chunks
        int phase = 0;
        uint8_t type = 0;
        uint8_t length = 0;
        int got = 0;
        size_t at = 0;
        uint8_t packet[1 + 255 + 8] = {};
    };
    struct Problem {
        size_t at;
        std::string what;
    };
    void received(const LineEvent& e);
    void sent(const LineEvent& e);
    void receivedByte(uint8_t b, size_t at);
    void packetDone();
    void sentByte(uint8_t b, size_t at);
    void clientPacketDone(bool whole);
    void text(char direction, size_t at, const std::string& bytes, const char* kind);
    void line(char direction, size_t at, const std::string& kind, const std::string& textBody, const std::string& jsonBody);

    std::ostream& out_;
    bool json_;
    uint32_t ms_ = 0;
    // The client reads packets only once an entry packet took it off the
    // terminal, until the fourth quit packet brings it back.
    bool comm_ = true;
    bool chunkComm_ = true;  // the state the chunk being read started in
    int quits_ = 0;
    Frame frame_;
    std::string skipped_;
    size_t skippedAt_ = 0;
    std::vector<uint8_t> outPacket_;
    const ClientLayout* outLayout_ = nullptr;
    size_t outAt_ = 0;
    std::map<std::string, int> received_, sent_;
    uint64_t receivedBytes_ = 0, sentBytes_ = 0;
    int updates_ = 0;
    uint32_t firstBeginMs_ = 0, lastEndMs_ = 0;
    bool sawBegin_ = false;
    std::vector<Problem> unknown_, malformed_;
};
