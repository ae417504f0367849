#include "link/replay.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "link/record.h"
#include "platform/window.h"
#include "shell/quillbex.h"

namespace {

struct SentByte {
    uint8_t byte;
    size_t offset;  // in the recording
};

std::vector<uint8_t> data;
std::unique_ptr<RecordingReader> reader;
std::string recordingName;
double speed = 1;
bool hold = false;
bool active = false;
bool finished = false;
bool terminalMasked = false;
bool started = false;
uint32_t startTick = 0;
LineEvent pending;
bool havePending = false;
// What the recording sent after the chunk last played and before the next one.
std::deque<SentByte> expected;
uint16_t wakeTimer = 0;

void Warn(const std::string& text) { std::fprintf(stderr, "quillbex: replay: %s\n", text.c_str()); }

void ExpectSent(const LineEvent& e) {
    for (uint16_t i = 0; i < e.count; ++i) expected.push_back({e.bytes[i], e.offset + RecordHeadBytes + i});
}

// Reads on to the next received chunk; the sent records on the way are
// what the client should write meanwhile.
void ReadAhead() {
    // Sent bytes the client has not matched by now are dropped without a warning.
    expected.clear();
    havePending = false;
    LineEvent e;
    RecordingReader::Result r;
    while ((r = reader->next(e)) == RecordingReader::Event) {
        if (e.direction == LineSent) {
            ExpectSent(e);
            continue;
        }
        pending = e;
        havePending = true;
        return;
    }
    // A read error leaves havePending false just as the end does, so playback finishes normally
    // after the chunks before it.
    if (r == RecordingReader::Error)
        Warn(recordingName + ": " + reader->error() + " at offset " + std::to_string(reader->errorOffset()) +
             "; played up to there");
}

void WakeProc(plat::Wnd*, uint16_t, uint16_t id, uint32_t) {
    // Killed on its first tick, so it fires once; the zero lets WakeIn set the next one.
    plat::killTimer(nullptr, id);
    wakeTimer = 0;
}

// Has the loop come back to the line in time for the chunk's moment.
void WakeIn(uint32_t ms) {
    if (!wakeTimer) wakeTimer = plat::setTimer(nullptr, 0, ms, WakeProc);
}

bool Due(const LineEvent& e) {
    if (speed == 0) return true;
    // At speed 2 a chunk recorded at 1000 ms is due at 500; with 200 elapsed the timer is set for
    // 301. The extra millisecond covers the fraction the cast drops.
    double at = e.ms / speed;
    uint32_t elapsed = plat::tickCount() - startTick;
    if (elapsed >= at) return true;
    WakeIn(uint32_t(at - elapsed) + 1);
    return false;
}

// The window's title says whose replay the screen shows, and when it is over.
void NoteInTitle(const char* state) {
    const size_t slash = recordingName.rfind('/');
    const std::string name = slash == std::string::npos ? recordingName : recordingName.substr(slash + 1);
    plat::setTitleNote((" (replay of " + name + state + ")").c_str());
}

// The screen shows the last chunk's effect before the program ends.
void Finish() {
    finished = true;
    if (hold) {
        NoteInTitle(": ended");
        return;
    }
    std::printf("quillbex: the replay of %s has ended\n", recordingName.c_str());
    plat::presentNow();
    if (hWndMain) plat::postMessage(hWndMain, plat::MsgClose, 0, 0);
    else plat::postQuitMessage(0);
}

}  // namespace

bool ReplayStart(const char* path, double pace, bool keepOpen, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::string("cannot read the recording ") + path;
        return false;
    }
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    reader = std::make_unique<RecordingReader>(data);
    RecordingHeader header;
    if (!reader->readHeader(header)) {
        error = std::string(path) + ": " + reader->error();
        return false;
    }
    recordingName = path;
    terminalMasked = header.terminalMasked;
    NoteInTitle("");
    speed = pace;
    hold = keepOpen;
    active = true;
    finished = started = false;
    ReadAhead();
    return true;
}

bool Replaying() { return active; }

int16_t ReplayPoll(uint8_t* buf, int16_t size) {
    if (!active || finished) return 0;
    // The clock starts at the first poll, so time spent between ReplayStart and the polling loop
    // does not make early chunks overdue.
    if (!started) {
        started = true;
        startTick = plat::tickCount();
    }
    if (!havePending) {
        Finish();
        return 0;
    }
    if (!Due(pending)) return 0;
    int16_t n = int16_t(pending.count < size ? pending.count : size);
    std::copy(pending.bytes, pending.bytes + n, buf);
    // Must follow the copy: this overwrites `pending` and refills `expected` with what should
    // answer the chunk being returned.
    ReadAhead();
    return n;
}

void ReplaySent(const void* bytes, int16_t count, bool inTerminal) {
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    const bool masked = terminalMasked && inTerminal;
    for (int16_t i = 0; i < count; ++i) {
        if (!expected.empty() && expected.front().byte == (masked ? MaskedByte : b[i])) {
            expected.pop_front();
            continue;
        }
        char text[160];
        if (expected.empty())
            std::snprintf(text, sizeof text, "the client sent 0x%02X where the recording sent nothing more", unsigned(b[i]));
        else
            std::snprintf(text, sizeof text, "the client sent 0x%02X where the recording sent 0x%02X (offset %zu)",
                          unsigned(b[i]), unsigned(expected.front().byte), expected.front().offset);
        Warn(text);
        expected.clear();
        return;
    }
}

void ReplayStop() {
    if (active) plat::setTitleNote("");
    active = false;
    reader.reset();
    data.clear();
    expected.clear();
    if (wakeTimer) plat::killTimer(nullptr, wakeTimer);
    wakeTimer = 0;
}
