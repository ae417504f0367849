// The modern terminal: a 24 x 80 xterm-like screen with a scrollback, mouse
// reports and a mouse selection, paste, in the console's layout. On the
// desktop it stands on libvterm and draws into the console (vtmodern.cpp);
// in the browser on xterm.js, over the console window (vtmodern_web.cpp).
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

enum : uint8_t { VmBold = 1, VmReverse = 2, VmUnderline = 4, VmBlink = 8, VmConceal = 16 };
// How a line is drawn: its cells at twice the width, or also at twice the height, top or bottom half.
enum class VmLine : uint8_t { Single, DoubleWidth, TopHalf, BottomHalf };
// A colour the host did not set: the console's own text or background colour.
constexpr uint32_t VmDefaultColor = 0xFF000000u;
struct VmCell {
    uint32_t ch;    // the Unicode character; ' ' for an empty cell
    uint8_t attrs;  // VmBold, VmReverse, VmUnderline, VmBlink, VmConceal
    VmLine line;
    uint32_t fg, bg;  // 0xRRGGBB as drawn before reverse video (bold brightens the eight basic colours), or VmDefaultColor
};
// VmReverse is the cell's own reverse video; reverse video of the whole
// screen swaps the console's two colours in VmRedraw.

// A blank screen with the cursor home, nothing scrolled back or selected.
void VmInit();
// Interprets bytes from the host; answers (device attributes, cursor
// position) go back down the line.
void VmProcess(const uint8_t* bytes, int16_t count);
void VmRedraw(plat::Dc* dc, plat::Font* font, const VmLayout& layout);
// Blinking text shows in the on phase of the blink; the console's timer
// turns the phases while the last redraw drew any.
void VmSetBlinkPhase(bool on);
bool VmDrewBlinkingText();

// Input for the host. Everything typed or pasted brings the view back to the live screen.
void VmChar(uint8_t code);
// Keys that give no character: cursor, editing and function keys. False when the key is not one.
bool VmKey(uint16_t key, bool shift, bool ctrl);
// Sends text as typed, line ends as Return, inside bracketed-paste marks when the host asked for them.
void VmPaste(const std::string& text);

// The mouse over the live screen, in cells (row 0..23, column 0..79). Reported
// only while the host asks for it, in the way and the encoding it asked for.
// A notch of the wheel is a press of its own, never released.
enum class VmButton : uint8_t { Left, Middle, Right, WheelUp, WheelDown };
bool VmHostWantsMouse();
void VmMouseMove(int row, int column, bool ctrl);
void VmMouseButton(VmButton button, bool pressed, int row, int column, bool ctrl);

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
