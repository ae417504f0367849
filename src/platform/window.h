// Windows, window classes, messages, focus, capture, carets and painting.
//
// The model: every window has a class (by name) whose procedure receives its
// messages. Windows are top-level, child (clipped to the parent's client area,
// positioned in it) or owned popups (screen coordinates, always above their
// owner). Siblings are kept in z-order; the compositor stacks visible windows
// onto the 640x480 screen. Painting is deferred: invalidation adds to a
// window's update region, and the paint message is delivered when no other
// message is waiting.
#pragma once
#include <cstdint>
#include <string>

#include "platform/draw.h"
#include "platform/types.h"

namespace plat {

struct Wnd;
struct Menu;
struct Cursor;
struct Icon;
struct Module;

using WndProc = int32_t (*)(Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam);
using TimerProc = void (*)(Wnd* wnd, uint16_t msg, uint16_t id, uint32_t time);

enum Msg : uint16_t {
    MsgNull = 0,
    MsgCreate,       // sent inside createWindow, before it returns
    MsgDestroy,      // sent inside destroyWindow, children after their parent
    MsgPaint,
    MsgEraseBackground,  // wParam: unused; default fills the update area with the class background
    MsgSetFocus,     // wParam: unused; lParam: the Wnd* that lost the focus, as intptr
    MsgKillFocus,
    MsgMouseMove,    // wParam: Mouse* bits; lParam: packXY(client x, client y)
    MsgLButtonDown,
    MsgLButtonUp,
    MsgLButtonDblClk,
    MsgRButtonDown,
    MsgRButtonUp,
    MsgMButtonDown,
    MsgMButtonUp,
    MsgMouseWheel,   // wParam: notches, as int16_t, positive away from the user; lParam: packXY(client x, client y)
    MsgKeyDown,      // wParam: key code (Key*); lParam: KeyAlt when Alt was held
    MsgKeyUp,
    MsgChar,         // wParam: character code 0..255
    MsgSysKeyDown,   // a key with Alt held
    MsgSysKeyUp,
    MsgSysChar,
    MsgCommand,      // wParam: command or control id; lParam: notification << 16 (controls) or 1 (accelerator)
    MsgTimer,        // wParam: timer id; lParam: the TimerProc, as intptr
    MsgClose,
    MsgInitDialog,   // dialog procedures only; wParam: unused
    MsgQuit,
    MsgActivate,     // wParam: 1 active, 0 inactive
    MsgUser = 0x400,
};

// Key codes of MsgKeyDown / MsgKeyUp. Letters and digits use their upper-case
// ASCII codes; these are the others.
enum Key : uint16_t {
    KeyBack = 8, KeyTab = 9, KeyReturn = 13, KeyShift = 16, KeyControl = 17, KeyAlt = 18,
    KeyEscape = 27, KeySpace = 32, KeyPageUp = 33, KeyPageDown = 34, KeyEnd = 35, KeyHome = 36,
    KeyLeft = 37, KeyUp = 38, KeyRight = 39, KeyDown = 40, KeyInsert = 45, KeyDelete = 46,
    KeyF1 = 112,  // F1..F12 are 112..123
};
constexpr int32_t KeyAltFlag = 0x20000000;  // in lParam of key and character messages
constexpr int32_t KeyCtrlFlag = 0x00010000;   // in lParam of key messages and the characters they give
constexpr int32_t KeyShiftFlag = 0x00020000;  // likewise

// Window styles (bits).
enum : uint32_t {
    StyleChild = 0x0001,
    StylePopup = 0x0002,
    StyleClipSiblings = 0x0004,
    StyleBorder = 0x0008,     // thin one-pixel black border
    StyleCaption = 0x0010,    // title bar (dialogs)
    StyleVisible = 0x0020,
    StyleDisabled = 0x0040,
    StyleModalFrame = 0x0080,
};

struct WndClass {
    const char* name = nullptr;
    WndProc proc = nullptr;
    Cursor* cursor = nullptr;       // null: the standard arrow
    const Brush* background = nullptr;  // null: no erase
    const char* menuName = nullptr; // resource name of the class menu, or null
    Icon* icon = nullptr;
    Module* instance = nullptr;
};

// Returns false when a class of that name exists already or the record is incomplete.
bool registerClass(const WndClass& cls);
bool isClassRegistered(const char* name);

// Creates a window (hidden unless StyleVisible). Child windows: x, y in the
// parent's client area, and the new child goes to the bottom of its
// siblings. Popups: x, y on the screen, parent is the owner. UseDefault for
// position and size gives the whole screen. Returns null on failure.
constexpr int UseDefault = int(0x80000000u);
Wnd* createWindow(const char* className, const char* title, uint32_t style, int x, int y, int w, int h,
                  Wnd* parent, Menu* menu, Module* instance);
void destroyWindow(Wnd* wnd);
bool isWindow(const Wnd* wnd);

enum class Show : uint8_t { Hide, Show, ShowNoActivate, Maximize, Minimize, Restore };
void showWindow(Wnd* wnd, Show how);
bool isVisible(const Wnd* wnd);     // own flag and every ancestor's
bool isMinimized(const Wnd* wnd);

// Z-order among siblings (or among the popups owned by the same owner).
void raiseWindow(Wnd* wnd);  // to the top, no move or size
void lowerWindow(Wnd* wnd);  // to the bottom, no move or size
void moveWindow(Wnd* wnd, int x, int y, int w, int h, bool repaint);
Rect windowRect(const Wnd* wnd);  // in the parent's client area (children) or on the screen
Rect clientRect(const Wnd* wnd);  // left, top 0
Point clientToScreen(const Wnd* wnd, Point p);

void setWindowText(Wnd* wnd, const char* text);
// Text the host's title shows after a top-level window's own (say, that the
// screen is a replay), whatever the window's title becomes.
void setTitleNote(const char* note);
int windowText(const Wnd* wnd, char* buf, int size);  // copies at most size - 1 characters, returns the count
Wnd* parentOf(const Wnd* wnd);
Module* instanceOf(const Wnd* wnd);
const char* classNameOf(const Wnd* wnd);
void enableWindow(Wnd* wnd, bool enable);
bool isEnabled(const Wnd* wnd);
// The topmost visible, enabled window under a screen point.
Wnd* windowAt(int screenX, int screenY);

Wnd* setFocus(Wnd* wnd);  // returns the window that had the focus
Wnd* focusWindow();
Wnd* setCapture(Wnd* wnd);
void releaseCapture();
Wnd* captureWindow();

// Carets: one at a time, owned by a window. A bitmap caret is drawn with
// the bitmap's set pixels inverting the screen; a null bitmap gives a solid
// caret of w x h.
bool createCaret(Wnd* wnd, const Bitmap* bm, int w, int h);
void destroyCaret();
void setCaretPos(int x, int y);  // client coordinates of the owner
Point caretPos();
void showCaret(Wnd* wnd);
void hideCaret(Wnd* wnd);

void invalidate(Wnd* wnd, const Rect* r, bool erase);  // r null: the whole client area
void validate(Wnd* wnd, const Rect* r);
void updateWindow(Wnd* wnd);  // delivers a pending paint at once

struct PaintInfo {
    Rect area;       // the update region's bounding box
    bool erase = false;
};
Dc* beginPaint(Wnd* wnd, PaintInfo* info);  // clips to the update area, erases if asked, clears the region
void endPaint(Wnd* wnd, PaintInfo* info);

int32_t defWindowProc(Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam);
int32_t sendMessage(Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam);
bool postMessage(Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam);
void postQuitMessage(int code);

struct Message {
    Wnd* wnd = nullptr;
    uint16_t msg = 0;
    uint16_t wParam = 0;
    int32_t lParam = 0;
    uint32_t time = 0;
};
// Takes the next message without waiting (posted and input messages first,
// then due timers, then paints). When it finds none and found none at the
// previous call either, it first waits in the OS until input, readable data
// on an open serial port or the next due timer, so a loop of peekMessage and
// serial polls neither spins nor sleeps past arriving data.
bool peekMessage(Message* msg, bool remove);
bool getMessage(Message* msg);  // waits; false for the quit message
void translateMessage(const Message* msg);  // posts MsgChar / MsgSysChar for key messages
int32_t dispatchMessage(const Message* msg);
int quitCode();

// Accelerators: Alt + character, by resource name.
struct Accel;
Accel* loadAccelerators(Module* instance, const char* name);
bool translateAccelerator(Wnd* wnd, const Accel* table, const Message* msg);

// System timer: a repeating callback, delivered through message dispatch.
// The interval has a floor of the platform's tick (TimerFloorMs). Returns the
// timer id, 0 on failure.
constexpr uint32_t TimerFloorMs = 10;
uint16_t setTimer(Wnd* wnd, uint16_t id, uint32_t intervalMs, TimerProc proc);
bool killTimer(Wnd* wnd, uint16_t id);
uint32_t tickCount();  // milliseconds since start, 32 bits, wraps

// Cursors and icon from 1-bit pictures (resource names), and host services.
Cursor* loadCursor(Module* instance, const char* name);  // null name: the standard arrow
Icon* loadIcon(Module* instance, const char* name);
void messageBeep();
void setClipboardText(const std::string& text);
std::string clipboardText();
bool flashWindow(Wnd* wnd, bool invert);

// The composed screen as the host shows it.
const Surface& screen();
void composeScreen();  // brings the screen up to date (the loop does it before waiting)
void presentNow();     // composes and shows the screen at once, however busy the loop is
bool saveScreenshot(const char* pngPath);

}  // namespace plat
