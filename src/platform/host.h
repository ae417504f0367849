// The one narrow interface between the platform and the machine it runs on.
// Three hosts implement it: the SDL window, the headless script runner and
// the browser's page.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/draw.h"

namespace plat {

struct HostEvent {
    enum Type : uint8_t { None, KeyDown, KeyUp, Text, MouseMove, MouseDown, MouseUp, Wheel, Quit, Wake } type = None;
    uint16_t key = 0;      // KeyDown/KeyUp: platform key code (window.h Key, or upper-case ASCII)
    char ch = 0;           // Text: the character; KeyDown: the character of the key, if any
    bool alt = false, shift = false, ctrl = false;
    int x = 0, y = 0;      // mouse: logical screen coordinates (may lie outside the screen)
    uint8_t button = 0;    // 0 left, 1 right, 2 middle
    int8_t wheel = 0;      // Wheel: notches turned, positive away from the user; x, y: where the pointer is
};

struct CursorImage {
    int width = 0, height = 0, hotX = 0, hotY = 0;
    const uint8_t* bits = nullptr;  // XBM order; 1 = black
    const uint8_t* mask = nullptr;  // 1 = opaque
};

class Host {
public:
    virtual ~Host() = default;
    // Shows the screen; only the changed rectangles differ from the last
    // present (the first one changes the whole screen).
    virtual void present(const Surface& screen, const Rect* changed, int count) = 0;
    // The shortest time between two presents: a displayed frame, 0 without a display.
    virtual uint32_t frameMs() { return 0; }
    virtual bool pollEvent(HostEvent& ev) = 0;
    // Waits until an event is available, one of fds is readable (or hung
    // up), or deadlineMs (tickCount() time) has passed. A deadline of
    // UINT32_MAX waits without limit.
    virtual void wait(const int* fds, int fdCount, uint32_t deadlineMs) = 0;
    virtual uint32_t nowMs() = 0;
    virtual void beep() = 0;
    virtual void minimize() = 0;
    virtual void maximize() = 0;
    virtual void restore() = 0;
    virtual bool isMinimized() = 0;
    virtual void flash(bool on) = 0;
    virtual void setCursor(const CursorImage* cursor) = 0;  // null: the standard arrow
    virtual void setIcon(int width, int height, const uint8_t* bits) = 0;
    virtual void setTitle(const char* title) = 0;
    // The clipboard; a host without a system one keeps its own.
    virtual void setClipboardText(const std::string& text) { clipboard_ = text; }
    virtual std::string clipboardText() { return clipboard_; }
    // Files were written: a host whose storage must be saved (the browser's) saves it.
    virtual void filesWritten() {}

private:
    std::string clipboard_;
};

void setHost(Host* host);
Host* host();

// Brings a host's copy of the screen up to date from the changed rectangles.
void copyChanged(Surface& copy, const Surface& screen, const Rect* changed, int count);

// A host whose display has gone calls this: the program ends at once with a
// failure status, without any teardown that would need the display.
[[noreturn]] void displayLost(const char* displayName);

}  // namespace plat
