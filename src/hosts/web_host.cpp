/*
 * Puts the screen, input and idle wait on a web page through C functions that the page supplies. A
 * frame goes out as the whole pixel array with a list of changed rectangles; input comes in as
 * ints, which become host events in a queue shared with the script steps. Polling empties that
 * queue, and waiting sleeps only when it is empty and no step is due.
 */
#include "hosts/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>

namespace plat {

// The page's side, in web/library.js.
extern "C" {
void qbx_host_start(int scale);
void qbx_present(const Color* pixels, const int* rects, int count);
int qbx_next_event(int* out);
void qbx_wait(int ms);
double qbx_now();
void qbx_beep();
int qbx_hidden();
void qbx_set_cursor(int width, int height, int hotX, int hotY, const uint8_t* bits, const uint8_t* mask);
void qbx_set_icon(int width, int height, const uint8_t* bits);
void qbx_set_title(const char* title);
void qbx_set_clipboard(const char* text);
char* qbx_clipboard();
void qbx_save_files();
}

namespace {

// What qbx_next_event fills in, in this order.
enum Field { FType, FKey, FChar, FMods, FX, FY, FButton, FieldCount };
enum Mods { ModAlt = 1, ModShift = 2, ModCtrl = 4 };

int msUntil(uint32_t now, uint32_t deadline) {
    // ScriptPlayer::nextAt gives this value too, once its steps are used up.
    if (deadline == UINT32_MAX) return -1;
    // The signed difference survives a wrap of the clock: now 0xFFFFFFF0 and deadline 0x10 leave
    // 32 ms.
    int32_t left = int32_t(deadline - now);
    return left < 0 ? 0 : left;
}

// Waits of -1 have no limit.
int earlier(int a, int b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

HostEvent eventOf(const int* f) {
    HostEvent ev;
    ev.type = HostEvent::Type(f[FType]);
    ev.key = uint16_t(f[FKey]);
    ev.ch = char(f[FChar]);
    // Mods of 5 set alt and ctrl.
    ev.alt = f[FMods] & ModAlt;
    ev.shift = f[FMods] & ModShift;
    ev.ctrl = f[FMods] & ModCtrl;
    ev.x = f[FX];
    ev.y = f[FY];
    ev.button = uint8_t(f[FButton]);
    return ev;
}

}  // namespace

WebHost::WebHost(int scale) { qbx_host_start(scale); }

void WebHost::present(const Surface& screen, const Rect* changed, int count) {
    if (screen.width != ScreenWidth || screen.height != ScreenHeight) return;
    // Read before copyChanged brings last_ up to date; the first frame goes out whole, whatever
    // changed lists.
    bool first = last_.width != ScreenWidth;
    copyChanged(last_, screen, changed, count);
    const Rect whole{0, 0, ScreenWidth, ScreenHeight};
    std::vector<int> rects;
    auto add = [&rects](const Rect& r) {
        // Corners become sizes: 10, 20, 30, 50 goes out as 10, 20, 20, 30. Four ints a rectangle,
        // hence the division below.
        if (!r.empty()) rects.insert(rects.end(), {r.left, r.top, r.width(), r.height()});
    };
    if (first) add(whole);
    else
        for (int i = 0; i < count; ++i) add(intersect(changed[i], whole));
    if (!rects.empty()) qbx_present(screen.pixels.data(), rects.data(), int(rects.size() / 4));
}

// The browser paints at most once a display frame.
uint32_t WebHost::frameMs() { return 1000 / 60; }

void WebHost::feedScript() {
    ScriptStep step;
    while (player_.take(nowMs(), false, step)) playStep(step, queue_);
}

bool WebHost::pollEvent(HostEvent& ev) {
    feedScript();
    // The page is asked only while the queue is empty, so script events already due come first.
    int fields[FieldCount];
    while (queue_.empty() && qbx_next_event(fields)) queue_.push_back(eventOf(fields));
    if (queue_.empty()) return false;
    ev = queue_.front();
    queue_.pop_front();
    return true;
}

void WebHost::wait(const int*, int, uint32_t deadlineMs) {
    if (!queue_.empty()) return;
    ScriptStep step;
    // Passing true lets a due shot through; the return skips the sleep, so the caller's loop turns
    // again.
    if (player_.take(nowMs(), true, step)) return playStep(step, queue_);
    uint32_t now = nowMs();
    qbx_wait(earlier(msUntil(now, deadlineMs), msUntil(now, player_.nextAt())));
}

// By way of 64 bits, since converting a double too large for uint32_t is undefined; this way
// 4294967301 wraps to 5.
uint32_t WebHost::nowMs() { return uint32_t(uint64_t(qbx_now())); }
void WebHost::beep() { qbx_beep(); }
bool WebHost::isMinimized() { return qbx_hidden() != 0; }

void WebHost::setCursor(const CursorImage* c) {
    if (!c || !c->bits || c->width <= 0 || c->height <= 0) return qbx_set_cursor(0, 0, 0, 0, nullptr, nullptr);
    qbx_set_cursor(c->width, c->height, c->hotX, c->hotY, c->bits, c->mask);
}

void WebHost::setIcon(int width, int height, const uint8_t* bits) {
    if (bits && width > 0 && height > 0) qbx_set_icon(width, height, bits);
}

void WebHost::setTitle(const char* title) { qbx_set_title(title ? title : ""); }

// The page may write to the system's clipboard; it reads only what a paste
// into the page brings, so its own copy answers between pastes.
void WebHost::setClipboardText(const std::string& text) { qbx_set_clipboard(text.c_str()); }

std::string WebHost::clipboardText() {
    char* text = qbx_clipboard();
    std::string copy = text ? text : "";
    // The string from the page is owned here and must come from malloc; null gives an empty text.
    std::free(text);
    return copy;
}

void WebHost::filesWritten() { qbx_save_files(); }

}  // namespace plat
