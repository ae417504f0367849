// The modern terminal's keys that give no character, common to its back
// ends: which terminal key a platform key is, and what an xterm sends for it.
#pragma once
#include <cstdint>
#include <string>

enum class TermKey : uint8_t {
    None, Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};
constexpr int TermKeyCount = int(TermKey::F12) + 1;

TermKey TermKeyOf(uint16_t platformKey);
// Application cursor mode is the host's choice (DECCKM).
std::string XtermKeyBytes(TermKey key, bool shift, bool ctrl, bool applicationCursor);
// What a paste types: line ends, CR LF or LF, become Return.
std::string PastedKeystrokes(const std::string& text);
