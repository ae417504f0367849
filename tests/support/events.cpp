/*
 * Builds host events as plain values and delivers nothing itself. Key presses and clicks pair a
 * down with an up event carrying the same fields, and typed mixes such key pairs with text events.
 */
#include "support/events.h"

namespace qbxtest {

plat::HostEvent mouseEvent(plat::HostEvent::Type type, int x, int y, uint8_t button, bool shift, bool ctrl) {
    return {.type = type, .shift = shift, .ctrl = ctrl, .x = x, .y = y, .button = button};
}

plat::HostEvent keyEvent(plat::HostEvent::Type type, uint16_t code, char ch, bool alt, bool ctrl, bool shift) {
    return {.type = type, .key = code, .ch = ch, .alt = alt, .shift = shift, .ctrl = ctrl};
}

std::vector<plat::HostEvent> keyPress(uint16_t code, bool alt, bool ctrl, bool shift) {
    // Alt with code 88 carries 'X'; without Alt, or from code 128 up, the character stays '\0' and
    // only the code tells the key.
    const char ch = alt && code < 128 ? char(code) : '\0';
    return {keyEvent(plat::HostEvent::KeyDown, code, ch, alt, ctrl, shift),
            keyEvent(plat::HostEvent::KeyUp, code, ch, alt, ctrl, shift)};
}

std::vector<plat::HostEvent> mouseClick(int x, int y, uint8_t button, bool shift, bool ctrl) {
    return {mouseEvent(plat::HostEvent::MouseDown, x, y, button, shift, ctrl),
            mouseEvent(plat::HostEvent::MouseUp, x, y, button, shift, ctrl)};
}

std::vector<plat::HostEvent> typed(const std::string& text) {
    std::vector<plat::HostEvent> events;
    for (char c : text) {
        // The string "a\r" gives three events: one Text for 'a', then down and up for code 13.
        if (c == '\r' || c == '\t' || c == '\b' || c == '\x1b') {
            for (const plat::HostEvent& ev : keyPress(uint16_t(c))) events.push_back(ev);
            continue;
        }
        plat::HostEvent ev;
        ev.type = plat::HostEvent::Text;
        ev.ch = c;
        events.push_back(ev);
    }
    return events;
}

}  // namespace qbxtest
