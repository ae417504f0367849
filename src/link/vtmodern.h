// The modern terminal: a 24 x 80 xterm-like screen with a scrollback, a
// mouse selection and paste, in the console's layout. On the desktop it
// stands on libvterm and draws into the console (vtmodern.cpp); in the
// browser on xterm.js, over the console window (vtxterm.cpp).
#pragma once
#include <cstdint>
#include <string>

#include "platform/draw.h"
#include "platform/font.h"
#include "platform/window.h"

constexpr int VM_SCROLLBACK_LINES = 1000;

// Where the console puts the screen: the top left of the first cell, the
// cell size, and the top left of the status line.
struct VmLayout {
    plat::Wnd* window;  // the console, for a terminal that places itself over it
    int left, top;
    int cellWidth, lineHeight;
    int statusLeft, statusTop;
};

enum : uint8_t { VmBold = 1, VmReverse = 2 };
struct VmCell {
    uint32_t ch;    // the Unicode character; ' ' for an empty cell
    uint8_t attrs;  // VmBold, VmReverse
};

// A blank screen with the cursor home, nothing scrolled back or selected.
void VmInit();
// Interprets bytes from the host; answers (device attributes, cursor
// position) go back down the line.
void VmProcess(const uint8_t* bytes, int16_t count);
void VmRedraw(plat::Dc* dc, plat::Font* font, const VmLayout& layout);

// Input for the host. Everything typed or pasted brings the view back to the live screen.
void VmChar(uint8_t code);
// Keys that give no character: cursor, editing and function keys. False when the key is not one.
bool VmKey(uint16_t key, bool shift, bool ctrl);
// Sends text as typed, line ends as Return, inside bracketed-paste marks when the host asked for them.
void VmPaste(const std::string& text);

// The view: 0 is the live screen, n shows the screen as it was n lines ago.
void VmScrollView(int lines);  // positive: back into the scrollback
int VmViewOffset();
int VmScrollbackCount();

// A selection from one cell of the view to another, in reading order.
void VmSelect(int fromRow, int fromColumn, int toRow, int toColumn);
void VmClearSelection();
bool VmHasSelection();
std::string VmSelectedText();  // rows without trailing blanks, joined by newlines, as UTF-8

// A cell of the view as drawn (row 0..23, column 0..79).
VmCell VmViewCell(int row, int column);
// The cursor on the live screen; visible when the host shows it and the view is the live screen.
struct VmCursor {
    int row, column;
    bool visible;
};
VmCursor VmCursorPosition();
