/*
 * Writes and reads recordings of line traffic: one text header line, then binary records of time,
 * direction, length and data. A writer puts out RecordingHeaderLine first and then adds records
 * with AppendRecord. A reader calls readHeader first, which leaves at_ on the first record, and
 * then next until it returns End or Error. Both sides share the byte layout, so a change to one
 * needs the same change to the other.
 */
#include "link/record.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>

namespace {

// Assembled byte by byte, so the result does not depend on the machine's byte order or on
// alignment.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// "key=value" words of the header line, after the format name and version.
void TakeHeaderWord(const std::string& word, RecordingHeader& header) {
    // Splits at the first '=', so a value may contain more of them. Words without one and unknown
    // keys are passed over without an error.
    size_t eq = word.find('=');
    if (eq == std::string::npos) return;
    std::string key = word.substr(0, eq), value = word.substr(eq + 1);
    if (key == "client") header.client = value;
    else if (key == "port") header.port = value;
    else if (key == "start") header.start = value;
    else if (key == "terminal") header.terminalMasked = value == "masked";
}

}  // namespace

// The reader splits this line at white space, so port and start must contain none. The terminal
// word appears only when masked.
std::string RecordingHeaderLine(const char* port, const std::string& start, bool terminalMasked) {
    return std::string(RecordingFormat) + " " + std::to_string(RecordingVersion) + " client=" + QBX_VERSION +
           " port=" + port + " start=" + start + (terminalMasked ? " terminal=masked" : "") + "\n";
}

std::string RecordingStartTime() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t secs = system_clock::to_time_t(now);
    int ms = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm utc{};
    gmtime_r(&secs, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char withMs[48];
    std::snprintf(withMs, sizeof withMs, "%s.%03dZ", text, ms);
    return withMs;
}

// Low bytes come first: a count of 300 is stored as 0x2C 0x01. The count is not checked here,
// though the reader rejects 0 and anything above RecordDataMax.
void AppendRecord(std::vector<uint8_t>& out, uint32_t ms, char direction, const uint8_t* bytes, uint16_t count) {
    const uint8_t head[RecordHeadBytes] = {uint8_t(ms), uint8_t(ms >> 8), uint8_t(ms >> 16), uint8_t(ms >> 24),
                                           uint8_t(direction), uint8_t(count), uint8_t(count >> 8)};
    out.insert(out.end(), head, head + RecordHeadBytes);
    out.insert(out.end(), bytes, bytes + count);
}

// Returns false so that readHeader can return it directly; next discards that value and returns
// Error.
bool RecordingReader::fail(size_t offset, const std::string& why) {
    errorOffset_ = offset;
    error_ = why;
    return false;
}

bool RecordingReader::readHeader(RecordingHeader& header) {
    if (data_.empty()) return fail(0, "empty file: no header");
    // The search is capped, so a large file that is no recording is not scanned to its end.
    const uint8_t* nl = static_cast<const uint8_t*>(std::memchr(data_.data(), '\n', std::min(data_.size(), RecordingHeaderMax)));
    if (!nl) return fail(0, data_.size() < RecordingHeaderMax ? "truncated header: no end of line" : "not a recording: no header line");
    std::istringstream words(std::string(data_.begin(), data_.begin() + (nl - data_.data())));
    std::string format, word;
    words >> format;
    if (format != RecordingFormat) return fail(0, "not a recording: it does not start with QBXREC");
    if (!(words >> header.version) || header.version != RecordingVersion)
        return fail(std::strlen(RecordingFormat) + 1, "unknown recording version (this program reads version 1)");
    while (words >> word) TakeHeaderWord(word, header);
    at_ = size_t(nl - data_.data()) + 1;
    return true;
}

RecordingReader::Result RecordingReader::next(LineEvent& event) {
    // Errors stick: once one is set, later calls give Error without reading on.
    if (!error_.empty()) return Error;
    // A clean end falls exactly between records; leftover bytes count as a truncated record.
    if (at_ == data_.size()) return End;
    size_t left = data_.size() - at_;
    const uint8_t* head = data_.data() + at_;
    char text[120];
    if (left < RecordHeadBytes) {
        std::snprintf(text, sizeof text, "truncated record: %zu of its %zu head bytes", left, RecordHeadBytes);
        return fail(at_, text), Error;
    }
    uint32_t ms = Le32(head);
    char direction = char(head[4]);
    uint16_t count = Le16(head + 5);
    if (direction != LineReceived && direction != LineSent) {
        std::snprintf(text, sizeof text, "corrupt record: direction byte 0x%02X is neither R nor S", unsigned(uint8_t(direction)));
        return fail(at_ + 4, text), Error;
    }
    if (count == 0 || count > RecordDataMax) {
        std::snprintf(text, sizeof text, "corrupt record: length %u is not 1..%u", unsigned(count), unsigned(RecordDataMax));
        return fail(at_ + 5, text), Error;
    }
    // Equal times are accepted; only a step backwards is an error.
    if (ms < lastMs_) {
        std::snprintf(text, sizeof text, "corrupt record: time %u ms is before the previous record's %u ms", unsigned(ms), unsigned(lastMs_));
        return fail(at_, text), Error;
    }
    // Cannot wrap below zero, as the head's size was checked above.
    if (left - RecordHeadBytes < count) {
        std::snprintf(text, sizeof text, "truncated record: %zu of its %u data bytes", left - RecordHeadBytes, unsigned(count));
        return fail(at_, text), Error;
    }
    // The data pointer leads into data_, and the last value is the offset of the record's head.
    event = LineEvent{ms, direction, head + RecordHeadBytes, count, at_};
    lastMs_ = ms;
    at_ += RecordHeadBytes + count;
    return Event;
}
