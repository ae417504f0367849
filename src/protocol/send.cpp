/*
 * Turns client requests into bytes for the serial link. Short packets are built in the shared
 * buffer, and Send passes on as many leading bytes as the packet uses. SendMsg frames its text
 * with single-byte writes and hands the text itself straight to SerialWrite, so a message is not
 * bound by the buffer's 18 bytes.
 */
#include "protocol/send.h"

#include <algorithm>
#include <cstring>

#include "link/serial.h"
#include "protocol/layout.h"

using namespace wire;

namespace {

// Shared by every sender; the client has one thread.
uint8_t out[18];

void Send(int16_t count) { SerialWrite(out, count); }

void SendPair(uint8_t code, int16_t value) {
    out[0] = code;
    out[1] = uint8_t(value);
    Send(2);
}

void SendByte(uint8_t b) {
    out[0] = b;
    Send(1);
}

}  // namespace

// A sum, not two fields: a ship code above 31 carries into the race bits.
void SendEntry(int16_t race, int16_t ship) { SendPair(0x00, int16_t((race << OutShip.width) + ship)); }

void SendKeyXY(int16_t window, uint8_t key, int16_t x, int16_t y) {
    out[0] = 0x01;
    // The buffer still holds bytes of earlier packets, so this one is cleared before the fields
    // are packed.
    out[4] = 0;
    PutField(out, OutKeyXYKey, key);
    PutField(out, OutKeyXYWindow, uint32_t(window));
    PutField(out, OutKeyXYX, uint32_t(x));
    PutField(out, OutKeyXYY, uint32_t(y));
    Send(5);
}

void SendKey(int16_t window, uint8_t key) {
    out[0] = 0x05;
    PutField(out, OutKeyWindow, uint32_t(window));
    PutField(out, OutKey, key);
    Send(2);
}

void SendMsg(uint8_t address, const char* text) {
    SendByte(0x02);
    SendByte(address);
    // SerialWrite takes a 16-bit count; capping at 32767 keeps a longer length from turning
    // negative.
    SerialWrite(text, int16_t(std::min<size_t>(std::strlen(text), INT16_MAX)));
    SendByte(0x04);
}

void SendAbort() {
    std::memset(out, 0x03, 16);
    out[16] = out[17] = 0x04;
    Send(18);
}

// The scale is reversed on the wire: rate 9 goes out as 0, rate 1 as 8.
void SendSetUpdate(int16_t rate) { SendPair(0x07, int16_t(9 - rate)); }
void SendSetUDP(int16_t on) { SendPair(0x06, on); }
void SendTogPlayer(int16_t on) { SendPair(0x08, on); }
void SendTogMsg(int16_t mask) { SendPair(0x0E, mask); }
void SendTogWarn(int16_t on) { SendPair(0x0F, on); }
void SendResetStat() { SendByte(0x09); }
