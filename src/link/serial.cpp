#include "link/serial.h"

#include <cstdio>

#include "link/recorder.h"
#include "link/record.h"
#include "link/replay.h"
#include "platform/comm.h"
#include "platform/dialog.h"
#include "settings/options.h"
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

// Set once the line has hung up: the port is then neither polled nor read
// until it is opened again, so a dead line costs nothing.
bool lineDown;
bool hangupSeen;

// Indices come from preference files: keep them inside their tables.
int16_t Clamped(int16_t index, int16_t max) { return index > max ? max : index < 0 ? 0 : index; }

void ShowCommError(const char* prefix, int16_t code, int line) {
    char text[80];
    std::snprintf(text, sizeof text, "%s%d In SERIAL:%d", prefix, code, line);
    plat::messageBox(nullptr, text, "System Error", plat::BoxOk);
}

void LogCommError(const char* prefix, uint16_t code, int line) {
    DebugMessage("%s%u In SERIAL:%d", prefix, unsigned(code), line);
}

uint16_t ReadCommError(plat::CommStat* stat) {
    uint16_t error = plat::commError(idModemDev, stat);
    if (error & plat::CommErrHangup) hangupSeen = true;
    return error;
}

}  // namespace

void SerialOpen() {
    options.comPort = Clamped(options.comPort, 3);
    lineDown = hangupSeen = false;
    // A replay plays the recording instead of a line.
    if (Replaying()) return;
    if ((idModemDev = plat::openComm(PortTable[options.comPort], InQueue, OutQueue)) < 0)
        return ShowCommError("OpenComm() Error ", idModemDev, __LINE__);
    plat::setCommEventMask(idModemDev, plat::CommEvRxChar);
    plat::flushComm(idModemDev, plat::FlushTransmit);
    plat::flushComm(idModemDev, plat::FlushReceive);
    RecordLineOpened(PortTable[options.comPort]);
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
    lineDown = hangupSeen = false;
}

void SerialReopen() {
    SerialClose();
    SerialOpen();
}

void SerialWrite(const void* bytes, int16_t count) {
    if (Replaying()) return ReplaySent(bytes, count);
    int16_t put = plat::writeComm(idModemDev, bytes, count);
    // A failed write reports the bytes it did get out as a negative count.
    RecordLine(LineSent, bytes, put < 0 ? -put : put);
    if (put < 0) LogCommError("WriteComm() Error ", ReadCommError(nullptr), __LINE__);
}

int16_t SerialRead() {
    if (idModemDev < 0 || lineDown) return 0;
    int16_t n = plat::readComm(idModemDev, inbuf, int16_t(sizeof inbuf));
    if (n > 0) RecordLine(LineReceived, inbuf, n);
    if (n < 0) LogCommError("ReadComm() Error ", ReadCommError(nullptr), __LINE__);
    return n;
}

int16_t SerialPoll() {
    if (Replaying()) return ReplayPoll(inbuf, int16_t(sizeof inbuf));
    if (idModemDev < 0 || lineDown) return 0;
    if (!(plat::commEventMask(idModemDev, plat::CommEvRxChar) & plat::CommEvRxChar)) return 0;
    plat::CommStat stat;
    uint16_t error = ReadCommError(&stat);
    int16_t n = SerialRead();
    if (n > 0) return n;
    // A character event with nothing to read: a hung-up line reports this for ever.
    if (n == 0) error |= ReadCommError(nullptr);
    if (hangupSeen) {
        lineDown = true;
        if (n == 0) LogCommError("ReadComm() Error ", error, __LINE__);
    }
    return n;
}
