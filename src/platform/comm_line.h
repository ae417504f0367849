// The lines behind the ports: what one kind of device does for the port
// table of comm.cpp, which keeps the names, modes, transmit queues, error
// words and reasons. A device file implements these for its machine (the
// terminals, TCP connections and commands of a POSIX system; the
// WebSockets of a browser), keeping its own state by port id.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/comm.h"

namespace plat::line {

// The outcome of one read or write: some bytes moved, nothing can move now,
// the far side is gone, or the line failed otherwise.
enum class Io : uint8_t { Some, Later, Gone, Failed };
enum class Ready : uint8_t { Nothing, Data, Ended };

// The device a port names when none was given.
std::string defaultDevice(int id);
bool open(int id, const std::string& device, std::string& why);
// Gives the line up; after a hang-up the device may know a truer reason.
void close(int id, bool hungUp, std::string& reason);
// 0, or a negative error code; the DCB has been checked.
int16_t apply(int id, const CommDcb& dcb);
// Looks without reading: data waiting, or the far side gone (with why).
Ready ready(int id, std::string& why);
Io read(int id, uint8_t* buf, size_t size, size_t& got, std::string& why);
Io write(int id, const uint8_t* bytes, size_t size, size_t& put, std::string& why);
// Bytes the device itself holds, received and not yet sent.
int pendingIn(int id);
int pendingOut(int id);
// Drops what the device holds of one queue (FlushTransmit, FlushReceive).
void flush(int id, int queue);
// Descriptors the idle wait watches for the line; with txPending, also one
// that is readable while the line can take bytes. Returns the count.
int waitFds(int id, bool txPending, int* fds, int max);

// The TERM that exec: commands see.
const std::string& execTerminal();

}  // namespace plat::line
