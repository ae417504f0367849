// The serial ports: names, mode strings, the transmit queues, error words
// and reasons. What a line is (a terminal, a connection, a command, a
// WebSocket) is the device file's business, behind comm_line.h. A port's
// id is its index in the port table.
#include "platform/comm.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/comm_line.h"

namespace plat {

namespace {

// One row of the port table. Opening resets the line's state, but device and reason outlive a
// close, so commReason can still explain a call that has ended. tx never grows past txLimit;
// writeComm's subtraction depends on that.
struct Port {
    const char* name;
    std::string device{};  // empty: the device's default
    bool open = false;
    bool hungUp = false;
    uint16_t eventMask = 0;
    uint16_t events = 0;
    uint16_t error = 0;
    std::string reason{};       // why the last open, write or the line itself failed
    std::vector<uint8_t> tx{};  // bytes the line could not take yet
    size_t txLimit = 0;
};

// The order is the id: COM1 is 0 and COM4 is 3, and the same id selects the device file's own
// state.
Port ports[MaxPorts] = {{"COM1"}, {"COM2"}, {"COM3"}, {"COM4"}};

std::string execTerminalName = "xterm";

// Each rate here needs its entry in the Speeds table of comm_posix.cpp too, because apply there
// uses what its lookup finds without a further test.
const uint32_t Bauds[] = {300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// Compares exactly len characters, ignoring case, so buildCommDcb can pass the front of
// "com2:2400,n,8,1" without copying it, and "COM" or "COM22" match nothing.
Port* portNamed(const char* name, size_t len) {
    for (Port& p : ports)
        if (name && std::strlen(p.name) == len && strncasecmp(p.name, name, len) == 0) return &p;
    return nullptr;
}

Port* portNamed(const char* name) { return name ? portNamed(name, std::strlen(name)) : nullptr; }

// The range is tested before the table is indexed, so callers may pass a negative error code from
// openComm and get null back.
Port* openPort(int16_t id) { return id >= 0 && id < MaxPorts && ports[id].open ? &ports[id] : nullptr; }

int16_t idOf(const Port& p) { return int16_t(&p - ports); }

// Takes the full parsed width, so an oversized number is compared before anything narrows it.
bool knownBaud(unsigned long baud) { return std::find(std::begin(Bauds), std::end(Bauds), baud) != std::end(Bauds); }

// Can run many times for one hang-up, since lineState finds the ended line at each look. The first
// reason is kept, while the error bit is set again even after commError has cleared it.
void hangUp(Port& p, const std::string& why) {
    if (!p.hungUp && p.reason.empty()) p.reason = why;
    p.hungUp = true;
    p.error |= CommErrHangup;
}

// Looks at the line without reading: data waiting, or the far side gone.
line::Ready lineState(Port& p) {
    std::string why;
    line::Ready r = line::ready(idOf(p), why);
    if (r == line::Ready::Ended) hangUp(p, why);
    return r;
}

// Writes what the line takes now, without waiting; -1 after a write error.
long sendNow(Port& p, const uint8_t* bytes, size_t n) {
    // Loops because the line may take a part at a time. Some with nothing moved, as after an
    // interrupted call, simply tries again; Later ends the loop with the count so far.
    size_t put = 0;
    while (put < n) {
        size_t moved = 0;
        std::string why;
        line::Io io = line::write(idOf(p), bytes + put, n - put, moved, why);
        put += moved;
        if (io == line::Io::Some) continue;
        if (io == line::Io::Later) break;
        // Set before hangUp, which leaves a reason that is already there alone.
        p.reason = why;
        if (io == line::Io::Gone) hangUp(p, why);
        else p.error |= CommErrFrame;
        return -1;
    }
    return long(put);
}

// The number stays as read: cut to fewer bits, a huge one could wrap onto a
// valid rate. One past the type's range reads as its largest value.
bool parseUnsigned(const char*& s, unsigned long& v) {
    while (*s == ' ') ++s;
    // strtoul would accept a sign and turn "-1" into a huge value, so the first character must be
    // a digit.
    if (*s < '0' || *s > '9') return false;
    char* end = nullptr;
    v = std::strtoul(s, &end, 10);
    s = end;
    while (*s == ' ') ++s;
    return true;
}

bool skipComma(const char*& s) {
    if (*s != ',') return false;
    ++s;
    while (*s == ' ') ++s;
    return true;
}

bool parityOf(char c, uint8_t& parity) {
    static const char letters[] = "noems";
    static const uint8_t values[] = {ParityNone, ParityOdd, ParityEven, ParityMark, ParitySpace};
    // The zero character is kept out because strchr would find the string's terminator, at index
    // 5, one past the end of values.
    const char* at = c ? std::strchr(letters, char(std::tolower(static_cast<unsigned char>(c)))) : nullptr;
    if (!at) return false;
    parity = values[at - letters];
    return true;
}

bool stopBitsOf(const char*& s, uint8_t& stop) {
    while (*s == ' ') ++s;
    // Tested before the single digits: otherwise "1.5" would be taken as 1, and the ".5" left over
    // would make buildCommDcb refuse the string.
    if (std::strncmp(s, "1.5", 3) == 0) {
        stop = One5StopBits;
        s += 3;
    } else if (*s == '1' || *s == '2') {
        stop = *s == '1' ? OneStopBit : TwoStopBits;
        ++s;
    } else {
        return false;
    }
    while (*s == ' ') ++s;
    return true;
}

}  // namespace

const std::string& line::execTerminal() { return execTerminalName; }

bool setPortDevice(const char* portName, const char* device) {
    Port* p = portNamed(portName);
    if (!p || !device || !*device) return false;
    p->device = device;
    return true;
}

void setExecTerminal(const char* term) {
    if (term && *term) execTerminalName = term;
}

const char* portDevice(const char* portName) {
    Port* p = portNamed(portName);
    if (!p) return nullptr;
    // The default is filled in at the first request. The pointer returned points into the port's
    // own string, so a later setPortDevice can invalidate it.
    if (p->device.empty()) p->device = line::defaultDevice(idOf(*p));
    return p->device.c_str();
}

int16_t openComm(const char* portName, uint16_t inQueue, uint16_t outQueue) {
    Port* p = portNamed(portName);
    if (!p) return CommErrBadId;
    if (p->open) return CommErrOpen;
    if (inQueue == 0 || outQueue == 0) return CommErrMemory;
    std::string why;
    if (!line::open(idOf(*p), portDevice(portName), why)) {
        // The port stays closed, and the reason is kept for commReason, which works by name and
        // needs no open port.
        p->reason = why;
        return CommErrHardware;
    }
    p->open = true;
    p->hungUp = false;
    p->eventMask = p->events = p->error = 0;
    p->reason.clear();
    p->tx.clear();
    p->txLimit = outQueue;
    return idOf(*p);
}

int16_t closeComm(int16_t id) {
    Port* p = openPort(id);
    if (!p) return CommErrNotOpen;
    // Called while hungUp and reason still describe the ended call; the device may replace the
    // reason, as a command's exit status does.
    line::close(id, p->hungUp, p->reason);
    p->open = false;
    p->tx.clear();
    return 0;
}

int16_t buildCommDcb(const char* mode, CommDcb* dcb) {
    if (!mode || !dcb) return CommErrDefault;
    const char* colon = std::strchr(mode, ':');
    if (!colon) return CommErrDefault;
    Port* p = portNamed(mode, size_t(colon - mode));
    if (!p) return CommErrBadId;
    // Filled aside and copied out at the end, so a refused string leaves the caller's DCB
    // untouched. "COM2:2400,n,8,1" gives id 1, baudRate 2400, ParityNone, byteSize 8 and
    // OneStopBit.
    CommDcb d;
    d.id = idOf(*p);
    const char* s = colon + 1;
    unsigned long baud = 0, bits = 0;
    if (!parseUnsigned(s, baud) || !skipComma(s)) return CommErrDefault;
    if (!knownBaud(baud)) return CommErrBaudRate;
    if (!parityOf(*s, d.parity)) return CommErrDefault;
    ++s;
    while (*s == ' ') ++s;
    if (!skipComma(s) || !parseUnsigned(s, bits) || !skipComma(s)) return CommErrDefault;
    // Checked before the cut to eight bits, where 264 would turn into 8.
    if (bits < 5 || bits > 8) return CommErrByteSize;
    if (!stopBitsOf(s, d.stopBits) || *s) return CommErrDefault;
    d.baudRate = uint32_t(baud);
    d.byteSize = uint8_t(bits);
    *dcb = d;
    return 0;
}

int16_t setCommState(const CommDcb* dcb) {
    Port* p = dcb ? openPort(dcb->id) : nullptr;
    if (!p) return CommErrNotOpen;
    // A caller can fill or change a DCB without buildCommDcb, so the values are checked again
    // before line::apply, which counts on that.
    if (!knownBaud(dcb->baudRate)) return CommErrBaudRate;
    if (dcb->byteSize < 5 || dcb->byteSize > 8) return CommErrByteSize;
    if (dcb->parity > ParitySpace || dcb->stopBits > TwoStopBits) return CommErrDefault;
    return line::apply(dcb->id, *dcb);
}

uint16_t* setCommEventMask(int16_t id, uint16_t mask) {
    Port* p = openPort(id);
    if (!p) return nullptr;
    p->eventMask = mask;
    p->events = 0;
    // The word behind this pointer gains events when commEventMask runs, not by itself when data
    // arrives.
    return &p->events;
}

uint16_t commEventMask(int16_t id, uint16_t clearMask) {
    Port* p = openPort(id);
    if (!p) return 0;
    // A hang-up counts as received: the read that follows finds it.
    if ((p->eventMask & CommEvRxChar) && lineState(*p) != line::Ready::Nothing) p->events |= CommEvRxChar;
    uint16_t events = p->events;
    // Clearing does not consume data: while bytes still wait, the next call sets CommEvRxChar
    // again.
    p->events &= uint16_t(~clearMask);
    return events;
}

uint16_t commError(int16_t id, CommStat* stat) {
    Port* p = openPort(id);
    if (!p) return 0;
    // Looks first, so a hang-up nobody has read yet is already in the word returned below.
    lineState(*p);
    if (stat) {
        int in = line::pendingIn(id), out = line::pendingOut(id) + int(p->tx.size());
        // Clamped because the cast alone would wrap: 70000 waiting bytes would show as 4464
        // instead of 65535.
        stat->inQueue = uint16_t(std::clamp(in, 0, 0xFFFF));
        stat->outQueue = uint16_t(std::clamp(out, 0, 0xFFFF));
    }
    uint16_t error = p->error;
    p->error = 0;
    return error;
}

int16_t readComm(int16_t id, void* buf, int16_t size) {
    Port* p = openPort(id);
    if (!p || !buf || size <= 0) return 0;
    uint8_t* out = static_cast<uint8_t*>(buf);
    int16_t got = 0;
    while (got < size) {
        size_t moved = 0;
        std::string why;
        line::Io io = line::read(id, out + got, size_t(size - got), moved, why);
        got = int16_t(got + int16_t(moved));
        if (io == line::Io::Some) continue;
        if (io == line::Io::Later) return got;
        // The bytes the far side sent before it went are good; the next
        // read reports the hang-up.
        if (io == line::Io::Gone) {
            hangUp(*p, why);
            return got;
        }
        p->error |= CommErrFrame;
        // Five good bytes before the failure give -5. With none the result is 0, the same as no
        // data, and just the error word tells them apart.
        return int16_t(-got);
    }
    return got;
}

int16_t writeComm(int16_t id, const void* buf, int16_t size) {
    Port* p = openPort(id);
    if (!p || !buf || size <= 0) return 0;
    const uint8_t* in = static_cast<const uint8_t*>(buf);
    // Queued bytes go first, so nothing overtakes them.
    long put = p->tx.empty() ? sendNow(*p, in, size_t(size)) : 0;
    if (put < 0) return 0;
    // With an empty queue, txLimit 64 and a write of 100 of which the line takes 30, 64 of the
    // remaining 70 are queued; the result is 94 and CommErrTxFull is set.
    size_t queued = std::min(size_t(size) - size_t(put), p->txLimit - p->tx.size());
    p->tx.insert(p->tx.end(), in + put, in + put + queued);
    if (size_t(put) + queued < size_t(size)) {
        p->error |= CommErrTxFull;
        p->reason = "the transmit queue is full: the far side is not reading";
    }
    return int16_t(size_t(put) + queued);
}

int16_t transmitComm(int16_t id) {
    Port* p = openPort(id);
    if (!p || p->tx.empty()) return 0;
    long put = sendNow(*p, p->tx.data(), p->tx.size());
    if (put < 0) {
        // An empty queue also stops commWaitFds from asking for the transmit watch.
        p->tx.clear();
        return -1;
    }
    // What the line did not take stays at the front, in order, for the next call.
    p->tx.erase(p->tx.begin(), p->tx.begin() + put);
    return int16_t(p->tx.size());
}

const char* commReason(const char* portName) {
    Port* p = portNamed(portName);
    return p ? p->reason.c_str() : "";
}

int16_t flushComm(int16_t id, int queue) {
    Port* p = openPort(id);
    if (!p || (queue != FlushTransmit && queue != FlushReceive)) return CommErrNotOpen;
    // Unsent bytes can sit in two places, this queue and the device's own, so both are dropped.
    if (queue == FlushTransmit) p->tx.clear();
    line::flush(id, queue);
    return 0;
}

// Each port writes after the ones before it and is told the room left, so the total stays within
// max. A hung-up descriptor would keep reporting ready and the wait would never rest.
int commWaitFds(int* fds, int max) {
    int n = 0;
    for (const Port& p : ports)
        if (p.open && !p.hungUp) n += line::waitFds(idOf(p), !p.tx.empty(), fds + n, max - n);
    return n;
}

}  // namespace plat
