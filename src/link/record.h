// The recording format of a line session: a header line, then one record
// per chunk of bytes that crossed the line (docs/recording.md).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr char RecordingFormat[] = "QBXREC";
constexpr int RecordingVersion = 1;
constexpr size_t RecordingHeaderMax = 256;
constexpr size_t RecordHeadBytes = 7;   // time (4), direction (1), length (2)
constexpr uint16_t RecordDataMax = 4096;
enum : char { LineReceived = 'R', LineSent = 'S' };
// What the client sends while the terminal shows (a login, its password) is
// recorded as this byte, one for each byte sent, unless asked otherwise.
constexpr uint8_t MaskedByte = '*';

struct RecordingHeader {
    int version = 0;
    std::string client;  // the client's version
    std::string port;
    std::string start;   // UTC, ISO 8601 with milliseconds
    bool terminalMasked = false;  // terminal=masked: sent terminal bytes are MaskedByte
};

struct LineEvent {
    uint32_t ms = 0;     // since the recording started, monotonic
    char direction = 0;  // LineReceived or LineSent
    const uint8_t* bytes = nullptr;
    uint16_t count = 0;
    size_t offset = 0;   // of the record in the file; its data follows the head
};

// "QBXREC 1 client=V port=P start=T[ terminal=masked]\n"
std::string RecordingHeaderLine(const char* port, const std::string& start, bool terminalMasked = false);
// The wall clock now, as the header writes it.
std::string RecordingStartTime();
void AppendRecord(std::vector<uint8_t>& out, uint32_t ms, char direction, const uint8_t* bytes, uint16_t count);

// Reads a recording held in memory, record by record. After an error the
// events before it have been returned; error() says what is wrong where.
class RecordingReader {
public:
    explicit RecordingReader(const std::vector<uint8_t>& data) : data_(data) {}
    bool readHeader(RecordingHeader& header);
    enum Result { Event, End, Error };
    Result next(LineEvent& event);
    const std::string& error() const { return error_; }
    size_t errorOffset() const { return errorOffset_; }

private:
    bool fail(size_t offset, const std::string& why);
    const std::vector<uint8_t>& data_;
    size_t at_ = 0;
    uint32_t lastMs_ = 0;
    std::string error_;
    size_t errorOffset_ = 0;
};
