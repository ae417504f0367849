// Serial ports: on a POSIX system through termios, in a browser over WebSockets.
//
// "COM1".."COM4" name the ports. Each maps to a device path, by default
// /dev/ttyS0../dev/ttyS3, changeable with setPortDevice (the command line's
// --port COMn=DEVICE). A device may also be "tcp:HOST:PORT" (a TCP
// connection used as the line) or "exec:COMMAND" (the command run on a
// pseudo-terminal whose master is the line). In a browser a device is a
// WebSocket, "ws://HOST:PORT/PATH" or "wss://...", by default the page's own
// server's "/line". Closing a port hangs up: the modem lines drop (HUPCL),
// the connection closes or the command ends.
#pragma once
#include <cstdint>

namespace plat {

constexpr int MaxPorts = 4;
// Each port's line, and its transmit watch while bytes wait to be sent.
constexpr int MaxWaitFds = 2 * MaxPorts;

// Error codes (negative results of openComm, buildCommDcb, setCommState).
enum : int16_t {
    CommErrBadId = -1,
    CommErrBaudRate = -2,
    CommErrByteSize = -3,
    CommErrDefault = -5,   // bad mode string
    CommErrHardware = -10,
    CommErrMemory = -4,
    CommErrNotOpen = -2,
    CommErrOpen = -2,
};
// Bits of commError's result.
enum : uint16_t { CommErrRxOver = 0x0001, CommErrOverrun = 0x0002, CommErrFrame = 0x0008, CommErrTxFull = 0x0100, CommErrHangup = 0x8000 };
// Event mask bits.
enum : uint16_t { CommEvRxChar = 0x0001 };
enum : uint8_t { ParityNone = 0, ParityOdd = 1, ParityEven = 2, ParityMark = 3, ParitySpace = 4 };
enum : uint8_t { OneStopBit = 0, One5StopBits = 1, TwoStopBits = 2 };

struct CommDcb {
    int16_t id = 0;
    uint32_t baudRate = 0;
    uint8_t byteSize = 8;
    uint8_t parity = ParityNone;
    uint8_t stopBits = OneStopBit;
};
struct CommStat {
    uint16_t inQueue = 0;   // bytes waiting to be read
    uint16_t outQueue = 0;
};

bool setPortDevice(const char* portName, const char* device);
const char* portDevice(const char* portName);
// The TERM that exec: commands see (default "xterm"), for ports opened after.
void setExecTerminal(const char* term);

// Returns the port id (>= 0) or a negative error code.
int16_t openComm(const char* portName, uint16_t inQueue, uint16_t outQueue);
int16_t closeComm(int16_t id);
// "COM2:2400,n,8,1": port, baud, parity n/e/o/m/s, data bits 5..8, stop bits 1/1.5/2.
int16_t buildCommDcb(const char* mode, CommDcb* dcb);
int16_t setCommState(const CommDcb* dcb);
// Enables events; returns the address of the port's event word.
uint16_t* setCommEventMask(int16_t id, uint16_t mask);
// Returns the events that occurred and clears those in clearMask.
// A character-received event is set while data is waiting to be read.
uint16_t commEventMask(int16_t id, uint16_t clearMask);
// Returns and clears the error word; fills stat when not null.
uint16_t commError(int16_t id, CommStat* stat);
// Returns the count read; a negative count (-n) when an error happened after n bytes.
int16_t readComm(int16_t id, void* buf, int16_t size);
// Never waits: sends what the line takes now and queues the rest, up to the
// transmit queue size given to openComm. Returns the count sent or queued;
// a shorter count means the queue was full (CommErrTxFull) or the line
// failed.
int16_t writeComm(int16_t id, const void* buf, int16_t size);
// Sends queued bytes as far as the line takes them; returns the count still
// queued, or -1 after a write error (the queue is then dropped).
int16_t transmitComm(int16_t id);
// The system's reason for the port's last failure: an open that failed, a
// write that could not be done, or the end of its line. Empty when none.
const char* commReason(const char* portName);
enum : int { FlushTransmit = 0, FlushReceive = 1 };
int16_t flushComm(int16_t id, int queue);

// File descriptors the idle wait watches: the open, not hung-up ports, and
// for a port with queued bytes one that is readable while it can take them.
// A port whose line hung up is left out until it is reopened.
int commWaitFds(int* fds, int max);

}  // namespace plat
