#include "link/serial.h"

#include <cstdio>

#include "link/console.h"
#include "link/modem.h"
#include "link/record.h"
#include "link/recorder.h"
#include "link/replay.h"
#include "platform/comm.h"
#include "platform/dialog.h"
#include "settings/options.h"
#include "shell/state.h"
#include "text/debug.h"

int16_t idModemDev = -1;
uint8_t inbuf[4096];

namespace {

constexpr uint16_t InQueue = sizeof inbuf;
constexpr uint16_t OutQueue = 100;

const char* const PortTable[] = {"COM1", "COM2", "COM3", "COM4"};
const uint16_t BaudTable[] = {2400, 9600, 19200, 38400};
const char* const StopBitsTable[] = {"1", "1.5", "2"};
const char* const ParityTable[] = {"n", "e", "o"};

// A hang-up seen by a read or a write; the next poll ends the line.
bool hangupSeen;
// Why the line ended, until the poll loop has taken it.
bool lineEnded;
char lineEnd[160];
// A write failure is shown once a connection; every one is counted.
bool writeFailureShown;
int32_t writeFailures;

// Indices come from preference files: keep them inside their tables.
int16_t Clamped(int16_t index, int16_t max) { return index > max ? max : index < 0 ? 0 : index; }

const char* PortName() { return PortTable[options.comPort]; }

// The first line names the call; a second, when given, says what failed and why.
void ShowCommError(const char* prefix, int code, int line, const char* why = "") {
    char text[400];
    std::snprintf(text, sizeof text, "%s%d In SERIAL:%d%s%s", prefix, code, line, *why ? "\n" : "", why);
    plat::messageBox(nullptr, text, "System Error", plat::BoxOk);
}

// The port, its device and the system's reason, in the box and on stderr.
void ShowPortFailure(const char* what, const char* prefix, int code, int line) {
    char why[300];
    std::snprintf(why, sizeof why, "%s %s (%s): %s", what, PortName(), plat::portDevice(PortName()),
                  plat::commReason(PortName()));
    std::fprintf(stderr, "quillbex: %s\n", why);
    ShowCommError(prefix, code, line, why);
}

void LogCommError(const char* prefix, uint16_t code, int line) {
    DebugMessage("%s%u In SERIAL:%d", prefix, unsigned(code), line);
}

uint16_t ReadCommError(plat::CommStat* stat) {
    uint16_t error = plat::commError(idModemDev, stat);
    if (error & plat::CommErrHangup) hangupSeen = true;
    return error;
}

// A hung-up line is announced by the poll, not as a failed write.
void WriteFailed(int line) {
    uint16_t error = ReadCommError(nullptr);
    if (hangupSeen) return;
    ++writeFailures;
    DebugMessage("WriteComm() Error %u In SERIAL:%d (%ld failed)", unsigned(error), line, long(writeFailures));
    if (writeFailureShown) return;
    writeFailureShown = true;
    ShowPortFailure("cannot write to", "WriteComm() Error ", error, line);
}

// Closing reaps an exec: command, so its exit status is part of the reason.
void EndLine() {
    SerialClose();
    std::snprintf(lineEnd, sizeof lineEnd, "%s", plat::commReason(PortName()));
    DebugMessage("Line closed: %s", lineEnd);
    lineEnded = true;
}

void OpenFailed(int line) { ShowPortFailure("cannot open", "OpenComm() Error ", idModemDev, line); }

}  // namespace

void SerialOpen() {
    options.comPort = Clamped(options.comPort, 3);
    hangupSeen = lineEnded = writeFailureShown = false;
    // A new connection starts afresh, whatever the last one left half done.
    ResetFraming();
    ResetConsoleParser();
    // A replay plays the recording instead of a line.
    if (Replaying()) return;
    if ((idModemDev = plat::openComm(PortName(), InQueue, OutQueue)) < 0) return OpenFailed(__LINE__);
    plat::setCommEventMask(idModemDev, plat::CommEvRxChar);
    plat::flushComm(idModemDev, plat::FlushTransmit);
    plat::flushComm(idModemDev, plat::FlushReceive);
    RecordLineOpened(PortName());
    SerialReset();
}

void SerialReset() {
    options.baudRate = Clamped(options.baudRate, 3);
    options.stopBits = Clamped(options.stopBits, 2);
    options.parity = Clamped(options.parity, 2);
    options.comPort = Clamped(options.comPort, 3);
    char mode[32];
    std::snprintf(mode, sizeof mode, "%s:%s,%s,8,%s", PortTable[options.comPort], "2400",
                  ParityTable[options.parity], StopBitsTable[options.stopBits]);
    DebugMessage("%s", mode);
    plat::CommDcb dcb;
    if (int16_t r = plat::buildCommDcb(mode, &dcb); r < 0) return ShowCommError("BuildCommDCB() Error ", r, __LINE__);
    // The rate in the mode string only makes it valid; the table sets the real one.
    dcb.baudRate = BaudTable[options.baudRate];
    if (int16_t r = plat::setCommState(&dcb); r < 0) ShowCommError("SetCommState() Error ", r, __LINE__);
}

void SerialClose() {
    plat::closeComm(idModemDev);
    idModemDev = -1;
    hangupSeen = false;
}

void SerialReopen() {
    SerialClose();
    SerialOpen();
}

void SerialWrite(const void* bytes, int16_t count) {
    const bool inTerminal = GetState() == ST_COMM;
    if (Replaying()) return ReplaySent(bytes, count, inTerminal);
    if (idModemDev < 0) return;
    int16_t put;
    if ((put = plat::writeComm(idModemDev, bytes, count)) != count) WriteFailed(__LINE__);
    // What the queue took is what went to the line.
    RecordLine(LineSent, bytes, put, inTerminal);
}

int16_t SerialRead() {
    if (idModemDev < 0) return 0;
    int16_t n = plat::readComm(idModemDev, inbuf, int16_t(sizeof inbuf));
    if (n > 0) RecordLine(LineReceived, inbuf, n);
    if (n < 0) LogCommError("ReadComm() Error ", ReadCommError(nullptr), __LINE__);
    return n;
}

int16_t SerialPoll() {
    if (Replaying()) return ReplayPoll(inbuf, int16_t(sizeof inbuf));
    if (idModemDev < 0) return 0;
    if (plat::transmitComm(idModemDev) < 0) WriteFailed(__LINE__);
    int16_t n = 0;
    if (plat::commEventMask(idModemDev, plat::CommEvRxChar) & plat::CommEvRxChar) {
        plat::CommStat stat;
        ReadCommError(&stat);
        if ((n = SerialRead()) > 0) return n;
        // A character event with nothing to read: the far side is gone.
        ReadCommError(nullptr);
    }
    if (hangupSeen) EndLine();
    return n;
}

const char* SerialTakeLineEnd() {
    if (!lineEnded) return nullptr;
    lineEnded = false;
    return lineEnd;
}

int32_t SerialWriteFailures() { return writeFailures; }
