// Input events as a host delivers them, for any host's queue.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"

namespace qbxtest {

plat::HostEvent mouseEvent(plat::HostEvent::Type type, int x, int y, uint8_t button = 0, bool shift = false,
                           bool ctrl = false);
plat::HostEvent keyEvent(plat::HostEvent::Type type, uint16_t code, char ch = '\0', bool alt = false,
                         bool ctrl = false, bool shift = false);
// Down then up. With Alt a key below 128 also carries its character, as the
// hosts report accelerators.
std::vector<plat::HostEvent> keyPress(uint16_t code, bool alt = false, bool ctrl = false, bool shift = false);
// Down then up at one place.
std::vector<plat::HostEvent> mouseClick(int x, int y, uint8_t button = 0, bool shift = false, bool ctrl = false);
// One text event a character; \r \t \b \x1b arrive as their keys.
std::vector<plat::HostEvent> typed(const std::string& text);

}  // namespace qbxtest
