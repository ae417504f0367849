#include "support/events.h"

namespace qbxtest {

plat::HostEvent mouseEvent(plat::HostEvent::Type type, int x, int y, uint8_t button, bool shift, bool ctrl) {
    plat::HostEvent ev;
    ev.type = type;
    ev.x = x;
    ev.y = y;
    ev.button = button;
    ev.shift = shift;
    ev.ctrl = ctrl;
    return ev;
}

std::vector<plat::HostEvent> keyPress(uint16_t code, bool alt, bool ctrl, bool shift) {
    plat::HostEvent ev;
    ev.type = plat::HostEvent::KeyDown;
    ev.key = code;
    ev.ch = alt && code < 128 ? char(code) : '\0';
    ev.alt = alt;
    ev.ctrl = ctrl;
    ev.shift = shift;
    plat::HostEvent up = ev;
    up.type = plat::HostEvent::KeyUp;
    return {ev, up};
}

std::vector<plat::HostEvent> mouseClick(int x, int y, uint8_t button, bool shift, bool ctrl) {
    return {mouseEvent(plat::HostEvent::MouseDown, x, y, button, shift, ctrl),
            mouseEvent(plat::HostEvent::MouseUp, x, y, button, shift, ctrl)};
}

std::vector<plat::HostEvent> typed(const std::string& text) {
    std::vector<plat::HostEvent> events;
    for (char c : text) {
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
