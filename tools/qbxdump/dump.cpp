/*
 * Turns each event of a recording into output lines and keeps totals for the closing summary.
 * Received bytes run through a byte-by-byte framer that survives chunk borders, and each finished
 * packet is decoded by its layout into matching text and JSON fields. Sent bytes are gathered into
 * client messages in a similar way. Both directions share one mode flag, which only received
 * packets change: on the terminal, bytes are shown as text, otherwise they are decoded. Events
 * must come in recording order, since mode, half-read packets and times carry over, and the
 * summary comes last.
 */
#include "dump.h"

#include <cstdio>

#include "protocol/layout.h"

namespace {

constexpr size_t MessageMax = 300;  // a client message longer than this has lost its end byte

// Bytes in double quotes: printable ASCII as it is, a quote or a backslash
// behind a backslash, and any other byte as `escape` spells it.
template <typename Escape>
std::string Quoted(const std::string& bytes, Escape escape) {
    std::string s = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            s += '\\';
            s += char(c);
        } else if (c >= 0x20 && c < 0x7F) {
            s += char(c);
        } else {
            s += escape(c);
        }
    }
    return s + "\"";
}

// For a reader: the common control characters by name, the rest in hex.
std::string Escaped(const std::string& bytes) {
    return Quoted(bytes, [](unsigned char c) -> std::string {
        switch (c) {
        case '\r': return "\\r";
        case '\n': return "\\n";
        case '\t': return "\\t";
        case 0x1B: return "\\e";
        default: {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            return hex;
        }
        }
    });
}

std::string Json(const std::string& bytes) {
    return Quoted(bytes, [](unsigned char c) -> std::string {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\u%04x", c);
        return hex;
    });
}

std::string Hex(const uint8_t* bytes, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        s += hex;
    }
    return s;
}

// Fields as "name=value" words and as JSON members, side by side.
struct Fields {
    // Neither string has outer braces; whoever prints them adds those. Adding x=5 and then y=7
    // gives `x=5 y=7` and `"x":5,"y":7`.
    std::string text, json;
    // jsonValue goes in as it is, so it must already be valid JSON: a number, true, a quoted
    // string or an array.
    void add(const char* name, const std::string& value, const std::string& jsonValue) {
        text += std::string(text.empty() ? "" : " ") + name + "=" + value;
        json += std::string(json.empty() ? "" : ",") + "\"" + name + "\":" + jsonValue;
    }
    void add(const char* name, long value) { add(name, std::to_string(value), std::to_string(value)); }
    void addText(const char* name, const std::string& value) { add(name, Escaped(value), Json(value)); }
};

// Does no length check of its own; the caller must make sure that the record holds every field.
Fields RecordFields(const uint8_t* record, const PacketField* fields, int count) {
    Fields f;
    for (int i = 0; i < count; ++i) f.add(fields[i].name, long(FieldValue(record, fields[i])));
    return f;
}

// Every record of a packet held as the client holds it (length byte, body, 0xFF).
Fields PacketFields(const uint8_t* packet, const PacketLayout& layout) {
    const int length = packet[0];
    const uint8_t* body = packet + 1;
    Fields f;
    switch (layout.body) {
    case BodyForm::Records:
    case BodyForm::Stream: {
        std::string text, json;
        for (int i = 0; i < RecordCount(layout, length); ++i) {
            Fields r;
            for (int k = 0; k < layout.fieldCount; ++k)
                r.add(layout.fields[k].name, long(RecordField(packet, layout, i, layout.fields[k])));
            text += std::string(text.empty() ? "" : " ") + "{" + r.text + "}";
            json += std::string(json.empty() ? "" : ",") + "{" + r.json + "}";
        }
        f.add("records", text, "[" + json + "]");
        break;
    }
    case BodyForm::Fixed:
    case BodyForm::FixedName:
        // A body shorter than its fixed part gives no fields, because reading them would run past
        // what was received. The packet still gets its line with the length.
        if (length < layout.size) break;
        f = RecordFields(body, layout.fields, layout.fieldCount);
        if (layout.body == BodyForm::FixedName) {
            // The name takes the rest of the body up to the first zero byte. Without a zero, find
            // gives npos and substr keeps everything.
            std::string name(body + layout.size, body + length);
            f.addText("name", name.substr(0, name.find('\0')));
        }
        if (layout.fieldCount == 0) {  // the dead players' bit set of slots
            std::string slots;
            // The lowest bit of each byte comes first: a body whose only set bit is 0x04 in byte 1
            // gives slot 10.
            for (int i = 0; i < 8 * layout.size; ++i)
                if ((body[i / 8] >> (i % 8)) & 1) slots += std::string(slots.empty() ? "" : ",") + std::to_string(i);
            f.add("slots", slots, "[" + slots + "]");
        }
        break;
    case BodyForm::Text: f.addText("text", std::string(body, body + length)); break;
    case BodyForm::Dropped: {
        // Appended in turn: GCC 12 at -O3 takes "\"" + string for an overlapping copy.
        const std::string hex = Hex(body, length);
        f.add("bytes", hex, std::string("\"").append(hex).append("\""));
        break;
    }
    case BodyForm::Unused: break;
    }
    return f;
}

}  // namespace

void Dumper::line(char direction, size_t at, const std::string& kind, const std::string& textBody,
                  const std::string& jsonBody) {
    char head[96];
    if (json_) {
        // The kind is left out of the fixed buffer and goes through Json, so neither its length
        // nor its characters can spoil the line.
        std::snprintf(head, sizeof head, "{\"t\":%.3f,\"dir\":\"%c\",\"at\":%zu,\"kind\":", ms_ / 1000.0, direction, at);
        out_ << head << Json(kind) << (jsonBody.empty() ? "" : ",") << jsonBody << "}\n";
    } else {
        std::snprintf(head, sizeof head, "%10.3f %c @%-7zu %-13s", ms_ / 1000.0, direction, at, kind.c_str());
        out_ << head << textBody << "\n";
    }
}

void Dumper::text(char direction, size_t at, const std::string& bytes, const char* kind) {
    // Callers rely on this: received passes skipped_ without checking whether anything was
    // skipped.
    if (bytes.empty()) return;
    line(direction, at, kind, Escaped(bytes), "\"text\":" + Json(bytes));
}

void Dumper::header(const RecordingHeader& h) {
    if (json_)
        out_ << "{\"kind\":\"header\",\"version\":" << h.version << ",\"client\":" << Json(h.client)
             << ",\"port\":" << Json(h.port) << ",\"start\":" << Json(h.start)
             << ",\"terminalMasked\":" << (h.terminalMasked ? "true" : "false") << "}\n";
    else
        out_ << "recording version " << h.version << " of client " << h.client << ", port " << h.port << ", started "
             << h.start << (h.terminalMasked ? ", what was typed in the terminal masked" : "") << "\n";
}

void Dumper::event(const LineEvent& e) {
    // Set before the bytes are read, since line and packetDone take the time from here. A packet
    // spread over several chunks therefore carries the time of the chunk that completed it.
    ms_ = e.ms;
    if (e.direction == LineReceived) received(e);
    else sent(e);
}

void Dumper::received(const LineEvent& e) {
    receivedBytes_ += e.count;
    // Frozen for the whole chunk, while comm_ may change in the middle of it. After an entry
    // packet in a terminal chunk, the rest is still only searched for entry packets, as it has
    // already been shown as text.
    chunkComm_ = comm_;
    const size_t data = e.offset + RecordHeadBytes;
    // On the terminal the whole chunk is shown; the framer only looks for an entry packet in it.
    if (chunkComm_) text(LineReceived, data, std::string(e.bytes, e.bytes + e.count), "text");
    for (uint16_t i = 0; i < e.count; ++i) receivedByte(e.bytes[i], data + i);
    // A chunk that took the client back to the terminal is shown there whole.
    if (!chunkComm_ && comm_) text(LineReceived, data, std::string(e.bytes, e.bytes + e.count), "text");
    else text(LineReceived, skippedAt_, skipped_, "skipped");
    skipped_.clear();
}

void Dumper::receivedByte(uint8_t b, size_t at) {
    Frame& f = frame_;
    // An empty packet is complete once the next byte comes, as in the client.
    if (f.phase == 2 && f.got == f.length) packetDone();
    // If an empty packet was just finished above, the phase is 0 again, so this same byte can
    // start the next packet.
    switch (f.phase) {
    case 0:
        // A start byte has its top three bits set and the packet type in the low five: 0xF2 & 0x1F
        // is 18, the entry packet, the only one looked for on the terminal.
        if (chunkComm_ ? b == 0xF2 : b >= 0xE0) {
            // Flushed first so that stray bytes appear ahead of the packet that follows them.
            text(LineReceived, skippedAt_, skipped_, "skipped");
            skipped_.clear();
            f = Frame{1, uint8_t(b & 0x1F), 0, 0, at, {}};
        } else if (!chunkComm_) {
            if (skipped_.empty()) skippedAt_ = at;
            skipped_ += char(b);
        }
        return;
    case 1:
        // On the terminal only the length of an entry packet is taken.
        if (chunkComm_ && b != RelayLayout(18).size) {
            f.phase = 0;
            return;
        }
        f.length = b;
        f.packet[0] = b;
        f.phase = 2;
        return;
    default:
        // got is below length here, so the last body index is at most 255 and the 0xFF that
        // packetDone appends lands at 256 at most, inside the array.
        f.packet[1 + f.got++] = b;
        if (f.got == f.length) packetDone();
    }
}

void Dumper::packetDone() {
    Frame& f = frame_;
    // Only the phase is reset; type, length and offset stay valid for the rest of this method.
    f.phase = 0;
    f.packet[1 + f.length] = 0xFF;
    const PacketLayout& layout = RelayLayout(f.type);
    Fields fields = PacketFields(f.packet, layout);
    std::string kind = layout.body == BodyForm::Dropped ? "type" + std::to_string(f.type) : layout.name;
    bool fits = BodyFits(layout, f.length);
    std::string note = fits ? "" : " (malformed)";
    line(LineReceived, f.at, kind, "len=" + std::to_string(f.length) + note + (fields.text.empty() ? "" : " ") + fields.text,
         "\"type\":" + std::to_string(f.type) + ",\"len\":" + std::to_string(f.length) +
             (fits ? "" : ",\"malformed\":true") + (fields.json.empty() ? "" : ",") + fields.json);
    ++received_[kind];
    if (layout.body == BodyForm::Dropped) unknown_.push_back({f.at, kind});
    if (!fits) malformed_.push_back({f.at, kind + " of " + std::to_string(f.length) + " bytes"});
    // A flag marks the first one because 0 is a valid time.
    if (f.type == 10 && !sawBegin_) {
        sawBegin_ = true;
        firstBeginMs_ = ms_;
    }
    if (f.type == 11) {
        ++updates_;
        lastEndMs_ = ms_;
    }
    // An entry packet in packet mode changes nothing, not even the count of quits.
    if (f.type == 18 && comm_) {
        comm_ = false;
        quits_ = 0;
    }
    // The quits need not follow each other: other packets between them leave the count alone, and
    // the fourth one switches back.
    if (f.type == 19 && ++quits_ > 3) {
        quits_ = 0;
        comm_ = true;
    }
}

void Dumper::sent(const LineEvent& e) {
    sentBytes_ += e.count;
    const size_t data = e.offset + RecordHeadBytes;
    if (comm_) return text(LineSent, data, std::string(e.bytes, e.bytes + e.count), "text");
    for (uint16_t i = 0; i < e.count; ++i) sentByte(e.bytes[i], data + i);
}

void Dumper::sentByte(uint8_t b, size_t at) {
    if (outPacket_.empty()) {
        outLayout_ = ClientLayoutOf(b);
        outAt_ = at;
        // An unknown byte is reported alone and not stored, so the next byte is again tried as the
        // start of a message.
        if (!outLayout_) {
            line(LineSent, at, "unknown", "byte=" + std::to_string(b), "\"byte\":" + std::to_string(b));
            unknown_.push_back({at, "client byte " + std::to_string(b)});
            return;
        }
    }
    outPacket_.push_back(b);
    size_t n = outPacket_.size();
    // Length 0 marks a text message. Its first two bytes precede the text, so the second may equal
    // the end byte without ending the message.
    bool textEnd = outLayout_->length == 0 && n > 2 && b == ClientTextEnd;
    // A text message without its end byte is cut off when its 301st byte arrives.
    if (n == outLayout_->length || textEnd || n > MessageMax) clientPacketDone(textEnd || outLayout_->length);
}

void Dumper::clientPacketDone(bool whole) {
    const ClientLayout& l = *outLayout_;
    // Field positions count from the message's first byte, which is part of the record here,
    // whereas a received packet's body starts after its length byte.
    Fields f = RecordFields(outPacket_.data(), l.fields, l.fieldCount);
    // Drops the two leading bytes and, if present, the end byte: a whole message of 5 bytes has 2
    // bytes of text.
    if (l.length == 0) f.addText("text", std::string(outPacket_.begin() + 2, outPacket_.end() - (whole ? 1 : 0)));
    if (!whole) {
        f.add("malformed", "no end byte", "true");
        malformed_.push_back({outAt_, std::string(l.name) + " without its end byte"});
    }
    line(LineSent, outAt_, l.name, f.text, f.json);
    ++sent_[l.name];
    // An empty buffer is what makes sentByte look up a new layout.
    outPacket_.clear();
}

void Dumper::error(size_t offset, const std::string& why) {
    // Text mode prints nothing here; main reports the error on stderr in both modes.
    if (json_) out_ << "{\"kind\":\"error\",\"at\":" << offset << ",\"error\":" << Json(why) << "}\n";
}

void Dumper::summary() {
    // Half-read packets join the malformed list here, so a second call would list them twice.
    if (frame_.phase != 0)
        malformed_.push_back({frame_.at, "incomplete " + std::string(RelayLayout(frame_.type).name) + " at the end"});
    if (!outPacket_.empty()) malformed_.push_back({outAt_, std::string(outLayout_->name) + " incomplete at the end"});
    // With the first type 10 at 2000 ms, the last type 11 at 12000 ms and 50 updates, the rate is
    // 5.00. No updates or a zero span gives 0.00 instead of a division by zero.
    double span = (lastEndMs_ - firstBeginMs_) / 1000.0;
    double rate = updates_ > 0 && span > 0 ? updates_ / span : 0;
    // The map sorts kinds as strings, so type10 comes before type9.
    auto counts = [&](const std::map<std::string, int>& m, bool asJson) {
        std::string s;
        for (const auto& [kind, n] : m)
            s += asJson ? std::string(s.empty() ? "" : ",") + Json(kind) + ":" + std::to_string(n)
                        : std::string(s.empty() ? "" : ", ") + kind + " " + std::to_string(n);
        return s;
    };
    auto problems = [&](const std::vector<Problem>& list, bool asJson) {
        std::string s;
        for (const Problem& p : list)
            s += asJson ? std::string(s.empty() ? "" : ",") + "{\"at\":" + std::to_string(p.at) + ",\"what\":" + Json(p.what) + "}"
                        : std::string(s.empty() ? "" : ", ") + p.what + " @" + std::to_string(p.at);
        return s;
    };
    char rateText[32];
    // Formatted apart to get two decimals without changing the precision of the caller's stream.
    std::snprintf(rateText, sizeof rateText, "%.2f", rate);
    if (json_) {
        out_ << "{\"kind\":\"summary\",\"seconds\":" << ms_ / 1000.0 << ",\"bytes\":{\"R\":" << receivedBytes_
             << ",\"S\":" << sentBytes_ << "},\"packets\":{\"R\":{" << counts(received_, true) << "},\"S\":{"
             << counts(sent_, true) << "}},\"updates\":" << updates_ << ",\"updatesPerSecond\":" << rateText
             << ",\"unknown\":[" << problems(unknown_, true) << "],\"malformed\":[" << problems(malformed_, true)
             << "]}\n";
        return;
    }
    out_ << "summary: " << ms_ / 1000.0 << " s, received " << receivedBytes_ << " bytes, sent " << sentBytes_ << " bytes\n"
         << "  received packets: " << counts(received_, false) << "\n"
         << "  sent packets: " << counts(sent_, false) << "\n"
         << "  updates: " << updates_ << " (" << rateText << " per second)\n"
         << "  unknown: " << (unknown_.empty() ? "none" : problems(unknown_, false)) << "\n"
         << "  malformed: " << (malformed_.empty() ? "none" : problems(malformed_, false)) << "\n";
}
