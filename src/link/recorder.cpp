#include "link/recorder.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "link/record.h"
#include "platform/window.h"

namespace {

// Beyond this the buffer goes out at once, whatever the clock says.
constexpr size_t FlushBytes = 64 * 1024;
constexpr uint32_t FlushEveryMs = 1000;

FILE* file;
bool headerWritten;
bool writeFailed;
bool maskTerminal;
std::vector<uint8_t> buffer;
std::chrono::steady_clock::time_point started;
uint16_t flushTimer;

uint32_t MsSinceStart() {
    using namespace std::chrono;
    // The steady clock ignores changes of the system time, which could otherwise put a record
    // before its predecessor, an error to RecordingReader.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now() - started).count());
}

void Flush() {
    if (!file || buffer.empty()) return;
    if (std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size() || std::fflush(file) != 0)
        writeFailed = true;
    // Emptied even after a failed write, so the same bytes are not written twice.
    buffer.clear();
}

void FlushTimerProc(plat::Wnd*, uint16_t, uint16_t, uint32_t) { Flush(); }

}  // namespace

bool RecorderStart(const char* path, bool terminalInClear, std::string& error) {
    file = std::fopen(path, "wb");
    if (!file) {
        error = std::string("cannot create the recording ") + path;
        return false;
    }
    headerWritten = writeFailed = false;
    maskTerminal = !terminalInClear;
    buffer.clear();
    buffer.reserve(FlushBytes);
    return true;
}

void RecordLineOpened(const char* port) {
    if (!file || headerWritten) return;
    std::string header = RecordingHeaderLine(port, RecordingStartTime(), maskTerminal);
    buffer.insert(buffer.end(), header.begin(), header.end());
    started = std::chrono::steady_clock::now();
    headerWritten = true;
    flushTimer = plat::setTimer(nullptr, 0, FlushEveryMs, FlushTimerProc);
    Flush();
}

void RecordLine(char direction, const void* bytes, int count, bool inTerminal) {
    if (!headerWritten) return;
    const uint8_t* at = static_cast<const uint8_t*>(bytes);
    std::vector<uint8_t> masked;
    if (maskTerminal && inTerminal && direction == LineSent && count > 0) {
        masked.assign(size_t(count), MaskedByte);
        at = masked.data();
    }
    // A record holds at most RecordDataMax bytes; a longer write takes several.
    for (int left = count; left > 0;) {
        uint16_t n = uint16_t(left < RecordDataMax ? left : RecordDataMax);
        AppendRecord(buffer, MsSinceStart(), direction, at, n);
        at += n;
        left -= n;
    }
    if (buffer.size() >= FlushBytes) Flush();
}

bool RecorderStop() {
    if (!file) return true;
    Flush();
    if (flushTimer) plat::killTimer(nullptr, flushTimer);
    flushTimer = 0;
    // fclose stands first so that the file is closed even when an earlier write failed.
    bool ok = std::fclose(file) == 0 && !writeFailed;
    file = nullptr;
    headerWritten = false;
    return ok;
}
