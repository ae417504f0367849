#include "hosts/sdl_host.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "hosts/sdl_pictures.h"
#include "hosts/x_display.h"
#include "platform/window.h"

namespace plat {

namespace {

constexpr int BeepHz = 880;
constexpr int BeepMs = 120;
constexpr int AudioRate = 22050;
constexpr int16_t BeepLevel = 3000;  // a tenth of full scale
constexpr uint32_t PumpEveryMs = 2;

int msUntil(uint32_t now, uint32_t deadline) {
    if (deadline == UINT32_MAX) return -1;
    int32_t left = int32_t(deadline - now);
    return left < 0 ? 0 : left;
}

// Waits of -1 have no limit.
int earlier(int a, int b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

// Watches the serial descriptors while the main thread sleeps in SDL's
// event wait, and wakes it with an event when one becomes readable. It never
// reads: all reading stays on the main thread. It stays armed across waits
// that end for other reasons, so a timer tick costs it nothing.
class Watcher {
public:
    bool start(uint32_t wakeType) {
        wakeType_ = wakeType;
        if (pipe2(kick_, O_NONBLOCK | O_CLOEXEC) != 0) return false;
        thread_ = std::thread([this] { run(); });
        return true;
    }

    void stop() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        cv_.notify_one();
        kick();
        thread_.join();
        ::close(kick_[0]);
        ::close(kick_[1]);
    }

    // Watches these descriptors until one is readable, then wakes the main thread once.
    void arm(const int* fds, int count) {
        std::vector<Watched> want;
        for (int i = 0; i < count; ++i) want.push_back(identify(fds[i]));
        bool polling = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (armed_ && want == watched_) return;
            watched_ = std::move(want);
            armed_ = true;
            polling = polling_;
        }
        cv_.notify_one();
        if (polling) kick();  // it polls an old set: start again with this one
    }

private:
    // A descriptor number may be reused by a reopened port: the file tells them apart.
    struct Watched {
        int fd;
        dev_t dev;
        ino_t ino;
        bool operator==(const Watched&) const = default;
    };

    static Watched identify(int fd) {
        struct stat st {};
        fstat(fd, &st);
        return Watched{fd, st.st_dev, st.st_ino};
    }

    void kick() {
        char b = 0;
        [[maybe_unused]] ssize_t n = ::write(kick_[1], &b, 1);
    }

    void drainKicks() {
        char buf[64];
        while (::read(kick_[0], buf, sizeof buf) > 0) {
        }
    }

    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            cv_.wait(lock, [this] { return armed_ || quit_; });
            if (quit_) return;
            std::vector<Watched> polled = watched_;
            std::vector<pollfd> pfds;
            for (const Watched& w : polled) pfds.push_back(pollfd{w.fd, POLLIN, 0});
            pfds.push_back(pollfd{kick_[0], POLLIN, 0});
            polling_ = true;
            lock.unlock();
            while (poll(pfds.data(), pfds.size(), -1) < 0 && errno == EINTR) {
            }
            drainKicks();
            lock.lock();
            polling_ = false;
            bool ready = std::any_of(pfds.begin(), pfds.end() - 1, [](const pollfd& p) { return p.revents != 0; });
            // One wake-up per arming: the line stays readable until the main thread reads it.
            if (armed_ && ready && polled == watched_) {
                armed_ = false;
                SDL_Event ev{};
                ev.type = wakeType_;
                SDL_PushEvent(&ev);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Watched> watched_;
    bool armed_ = false;
    bool polling_ = false;
    bool quit_ = false;
    int kick_[2] = {-1, -1};
    uint32_t wakeType_ = 0;
    std::thread thread_;
};

uint16_t keyOf(SDL_Keycode sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) return uint16_t('A' + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9) return uint16_t(sym);
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return uint16_t(KeyF1 + (sym - SDLK_F1));
    switch (sym) {
    case SDLK_BACKSPACE: return KeyBack;
    case SDLK_TAB: return KeyTab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyReturn;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return KeyShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return KeyControl;
    case SDLK_LALT:
    case SDLK_RALT: return KeyAlt;
    case SDLK_ESCAPE: return KeyEscape;
    case SDLK_SPACE: return KeySpace;
    case SDLK_PAGEUP: return KeyPageUp;
    case SDLK_PAGEDOWN: return KeyPageDown;
    case SDLK_END: return KeyEnd;
    case SDLK_HOME: return KeyHome;
    case SDLK_LEFT: return KeyLeft;
    case SDLK_UP: return KeyUp;
    case SDLK_RIGHT: return KeyRight;
    case SDLK_DOWN: return KeyDown;
    case SDLK_INSERT: return KeyInsert;
    case SDLK_DELETE: return KeyDelete;
    default: return 0;
    }
}

void setModifiers(HostEvent& ev, uint16_t mod) {
    ev.alt = (mod & KMOD_ALT) != 0;
    ev.shift = (mod & KMOD_SHIFT) != 0;
    ev.ctrl = (mod & KMOD_CTRL) != 0;
}

// Latin-1 characters of UTF-8 text; others have no place in the program's 8-bit text.
void textEvents(const char* utf8, std::deque<HostEvent>& out) {
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s) {
        uint32_t cp = *s;
        int extra = cp < 0x80 ? 0 : (cp & 0xE0) == 0xC0 ? 1 : (cp & 0xF0) == 0xE0 ? 2 : 3;
        if (extra) cp &= 0x3F >> extra;
        ++s;
        for (int i = 0; i < extra && (*s & 0xC0) == 0x80; ++i) cp = (cp << 6) | (*s++ & 0x3F);
        if (cp < 0x20 || cp == 0x7F || cp > 0xFF) continue;
        HostEvent ev;
        ev.type = HostEvent::Text;
        ev.ch = char(cp);
        out.push_back(ev);
    }
}

// Four pixels, moved and shuffled as one value.
using Pixels4 = uint32_t __attribute__((vector_size(16)));

void store(uint32_t* d, Pixels4 v) { std::memcpy(d, &v, sizeof v); }

// Each of n pixels S times (S is 2 or 3): four at a time by shuffles, which
// takes a fraction of the instructions of one pixel at a time; the rest singly.
template <int S>
void widen(uint32_t* d, const Color* from, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4, d += 4 * S) {
        Pixels4 v;
        std::memcpy(&v, from + i, sizeof v);
        if constexpr (S == 2) {
            store(d, __builtin_shufflevector(v, v, 0, 0, 1, 1));
            store(d + 4, __builtin_shufflevector(v, v, 2, 2, 3, 3));
        } else {
            store(d, __builtin_shufflevector(v, v, 0, 0, 0, 1));
            store(d + 4, __builtin_shufflevector(v, v, 1, 1, 2, 2));
            store(d + 8, __builtin_shufflevector(v, v, 2, 3, 3, 3));
        }
    }
    for (; i < n; ++i, d += S)
        for (int k = 0; k < S; ++k) d[k] = from[i];
}

// Rounds towards minus infinity, so that the letterbox left of the screen maps below 0.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

void watchDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) watchXDisplay();
}

}  // namespace

struct SdlHost::Impl {
    SDL_Window* window = nullptr;
    // The screen is drawn straight into the window's own pixels, scale x
    // scale for each screen pixel and letterboxed, and only the changed
    // rectangles go to the display: any renderer's present sends the whole
    // window every time.
    int scale = 1;
    Point offset;  // the screen's corner in the window
    Point pointer;  // where the mouse was last seen, on the screen: a wheel event does not say
    std::vector<SDL_Rect> shown;  // of one present, in window pixels
    Surface last;
    std::deque<HostEvent> queue;
    ScriptPlayer player;
    Watcher watcher;
    int displayFd = -1;  // the X connection's, when the window is on X
    std::vector<pollfd> polled;  // kept from one wait to the next
    uint32_t wakeType = 0;
    bool audioTried = false;
    bool audioFailed = false;  // no sound device: every later beep is silent at once
    SDL_AudioDeviceID audio = 0;
    uint32_t beepEnds = UINT32_MAX;
    uint32_t lastPump = 0;
    uint32_t frameMs = 1000 / 60;
    SDL_Cursor* arrow = nullptr;
    std::vector<std::pair<const CursorImage*, SDL_Cursor*>> cursors;

    ~Impl() {
        watcher.stop();
        if (audio) SDL_CloseAudioDevice(audio);
        for (auto& c : cursors) SDL_FreeCursor(c.second);
        if (arrow) SDL_FreeCursor(arrow);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }

    uint32_t now() const { return uint32_t(SDL_GetTicks64()); }

    bool translateOneEvent() {
        SDL_Event e;
        if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) return false;
        translate(e);
        return true;
    }

    // On X one poll watches the display's connection and the ports together:
    // a port's bytes wake the loop at once, with no thread and no round trip
    // through the X server. The pump first takes in what the connection
    // holds, so that the poll waits only for what is new.
    void waitOnDisplay(const int* fds, int count, int timeout) {
        SDL_PumpEvents();
        if (translateOneEvent()) return;
        polled.assign(1, pollfd{displayFd, POLLIN, 0});
        for (int i = 0; i < count; ++i) polled.push_back(pollfd{fds[i], POLLIN, 0});
        poll(polled.data(), polled.size(), timeout);
        SDL_PumpEvents();
        translateOneEvent();
    }

    // The largest whole scale that fits the window, centred.
    void layout(const SDL_Surface* pixels) {
        scale = std::max(1, std::min(pixels->w / ScreenWidth, pixels->h / ScreenHeight));
        offset = Point{(pixels->w - ScreenWidth * scale) / 2, (pixels->h - ScreenHeight * scale) / 2};
    }

    // Nearest neighbour: each row of r is widened once, then repeated down
    // its block. Whole blocks always fit: the offset is negative only at
    // scale 1. Returns the window pixels drawn.
    Rect drawScaled(SDL_Surface* pixels, const Surface& screen, const Rect& r) {
        const SDL_PixelFormat* f = pixels->format;
        if (f->BytesPerPixel != 4) return Rect{};
        const bool plain = f->Rmask == 0xFF0000 && f->Gmask == 0x00FF00 && f->Bmask == 0x0000FF;
        const Rect src = intersect(r, Rect{std::max(0, -offset.x), std::max(0, -offset.y),
                                           (pixels->w - offset.x) / scale, (pixels->h - offset.y) / scale});
        if (src.empty()) return Rect{};
        const Rect out{offset.x + src.left * scale, offset.y + src.top * scale, offset.x + src.right * scale,
                       offset.y + src.bottom * scale};
        auto* base = static_cast<uint8_t*>(pixels->pixels);
        const size_t rowBytes = size_t(out.width()) * 4;
        for (int sy = src.top; sy < src.bottom; ++sy) {
            uint8_t* first = base + size_t(offset.y + sy * scale) * size_t(pixels->pitch) + size_t(out.left) * 4;
            auto* d = reinterpret_cast<uint32_t*>(first);
            const Color* from = &screen.pixels[size_t(sy) * size_t(screen.width) + size_t(src.left)];
            if (plain && scale == 1) std::memcpy(d, from, rowBytes);
            else if (plain && scale == 2) widen<2>(d, from, src.width());
            else if (plain && scale == 3) widen<3>(d, from, src.width());
            else
                for (int i = 0; i < src.width(); ++i) {
                    Color c = from[i];
                    uint32_t p = plain ? c : SDL_MapRGB(f, redOf(c), greenOf(c), blueOf(c));
                    for (int k = 0; k < scale; ++k) *d++ = p;
                }
            for (int k = 1; k < scale; ++k) std::memcpy(first + size_t(k) * size_t(pixels->pitch), first, rowBytes);
        }
        return out;
    }

    // The whole window again: after it was uncovered or resized.
    void redraw() {
        SDL_Surface* pixels = SDL_GetWindowSurface(window);
        if (!pixels) return;
        layout(pixels);
        SDL_FillRect(pixels, nullptr, SDL_MapRGB(pixels->format, 0, 0, 0));
        if (last.width == ScreenWidth && last.height == ScreenHeight)
            drawScaled(pixels, last, Rect{0, 0, ScreenWidth, ScreenHeight});
        SDL_UpdateWindowSurface(window);
    }

    int toScreen(int windowCoord, int corner) const { return floorDiv(windowCoord - corner, scale); }

    // The loop asks for events several times a turn. Asking the window
    // system once every couple of milliseconds is as prompt for a person and
    // makes an idle turn far cheaper; the wait itself always asks.
    void pump() {
        uint32_t t = now();
        if (t - lastPump < PumpEveryMs) return;
        SDL_PumpEvents();
        lastPump = t;
    }

    void feedScript() {
        ScriptStep step;
        while (player.take(now(), false, step)) playStep(step, queue);
    }

    // The audio device is open only while a beep sounds, so an idle program runs no audio thread.
    void endBeep() {
        if (!audio || int32_t(now() - beepEnds) < 0) return;
        SDL_CloseAudioDevice(audio);
        audio = 0;
        beepEnds = UINT32_MAX;
    }

    void beep() {
        if (!audioTried) {
            audioTried = true;
            SDL_InitSubSystem(SDL_INIT_AUDIO);
        }
        if (!audio && !audioFailed && SDL_WasInit(SDL_INIT_AUDIO)) {
            SDL_AudioSpec want{}, have{};
            want.freq = AudioRate;
            want.format = AUDIO_S16SYS;
            want.channels = 1;
            want.samples = 512;
            audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            audioFailed = audio == 0;
        }
        if (!audio) return;  // no sound device: the beep is silent
        // A square wave; its half periods, in whole samples, differ by one
        // here and there so that the pitch comes out right on average.
        std::vector<int16_t> wave(AudioRate * BeepMs / 1000);
        for (size_t i = 0; i < wave.size(); ++i)
            wave[i] = int16_t((i * 2 * BeepHz / AudioRate) % 2 ? -BeepLevel : BeepLevel);
        SDL_ClearQueuedAudio(audio);
        SDL_QueueAudio(audio, wave.data(), Uint32(wave.size() * sizeof(int16_t)));
        SDL_PauseAudioDevice(audio, 0);
        beepEnds = now() + BeepMs + 100;
    }

    void translate(const SDL_Event& e) {
        HostEvent ev;
        switch (e.type) {
        case SDL_QUIT: ev.type = HostEvent::Quit; break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            ev.type = e.type == SDL_KEYDOWN ? HostEvent::KeyDown : HostEvent::KeyUp;
            ev.key = keyOf(e.key.keysym.sym);
            if (!ev.key) return;
            setModifiers(ev, e.key.keysym.mod);
            if (e.key.keysym.sym > ' ' && e.key.keysym.sym < 0x7F) ev.ch = char(e.key.keysym.sym);
            break;
        case SDL_TEXTINPUT:
            // An Alt+key arrives as a key and as text; the key is the one that counts.
            if (SDL_GetModState() & KMOD_ALT) return;
            return textEvents(e.text.text, queue);
        case SDL_MOUSEMOTION:
            ev.type = HostEvent::MouseMove;
            ev.x = pointer.x = toScreen(e.motion.x, offset.x);
            ev.y = pointer.y = toScreen(e.motion.y, offset.y);
            setModifiers(ev, uint16_t(SDL_GetModState()));
            break;
        case SDL_MOUSEWHEEL:
            if (e.wheel.y == 0) return;
            ev.type = HostEvent::Wheel;
            ev.wheel = int8_t(std::clamp(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y, -127, 127));
            ev.x = pointer.x;
            ev.y = pointer.y;
            setModifiers(ev, uint16_t(SDL_GetModState()));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT &&
                e.button.button != SDL_BUTTON_MIDDLE)
                return;
            ev.type = e.type == SDL_MOUSEBUTTONDOWN ? HostEvent::MouseDown : HostEvent::MouseUp;
            ev.button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
            // The letterbox lies outside the screen.
            ev.x = toScreen(e.button.x, offset.x);
            ev.y = toScreen(e.button.y, offset.y);
            setModifiers(ev, uint16_t(SDL_GetModState()));
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) redraw();
            return;
        default: return;  // the watcher's wake-up among them
        }
        queue.push_back(ev);
    }
};

// Settles the video driver before SDL probes for one: a session without a
// display hears so from the program first and only, and an X session is not
// probed for a Wayland one, whose library has its own complaints on stderr.
static bool chooseVideoDriver(std::string& error) {
    if (std::getenv("SDL_VIDEODRIVER") || std::getenv("WAYLAND_DISPLAY")) return true;
    if (!std::getenv("DISPLAY")) {
        error = "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    return true;
}

std::unique_ptr<SdlHost> SdlHost::create(int scale, std::string& error) {
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The window's pixels in shared memory with the X server: otherwise SDL
    // puts a renderer behind them, which sends the whole window on every update.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The platform catches the ending signals itself, in every loop.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!chooseVideoDriver(error)) return nullptr;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        if (const char* x = std::getenv("DISPLAY")) error += std::string(" (DISPLAY=") + x + ")";
        return nullptr;
    }
    // Without a display SDL falls back to drawing nowhere; a user who did not
    // ask for that wants to be told.
    const char* driver = SDL_GetCurrentVideoDriver();
    bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (invisible && !std::getenv("SDL_VIDEODRIVER")) {
        SDL_Quit();
        error = "no display found";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    SDL_Rect usable{0, 0, ScreenWidth, ScreenHeight};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int fits = std::max(1, std::min(usable.w / ScreenWidth, usable.h / ScreenHeight));
    int s = scale <= 0 ? fits : scale;
    if (s > fits) {
        std::fprintf(stderr, "quillbex: --scale %d does not fit the display (%d x %d): the window is at %d\n", scale,
                     usable.w, usable.h, fits);
        s = fits;
    }
    uint32_t flags = SDL_WINDOW_RESIZABLE | (scale <= 0 ? SDL_WINDOW_MAXIMIZED : 0);
    impl->window = SDL_CreateWindow("Quillbex", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, ScreenWidth * s,
                                    ScreenHeight * s, flags);
    impl->wakeType = SDL_RegisterEvents(1);
    // On X the wait polls the display's connection and the ports itself;
    // elsewhere a thread watches the ports.
    if (impl->window) impl->displayFd = xDisplayFd(impl->window);
    if (!impl->window || !SDL_GetWindowSurface(impl->window) || impl->wakeType == uint32_t(-1) ||
        (impl->displayFd < 0 && !impl->watcher.start(impl->wakeType))) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_DisplayMode mode{};
    if (SDL_GetWindowDisplayMode(impl->window, &mode) == 0 && mode.refresh_rate > 0)
        impl->frameMs = uint32_t(1000 / mode.refresh_rate);
    watchDisplay();
    impl->redraw();
    return std::unique_ptr<SdlHost>(new SdlHost(std::move(impl)));
}

SdlHost::SdlHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SdlHost::~SdlHost() = default;

void SdlHost::present(const Surface& screen, const Rect* changed, int count) {
    if (screen.width != ScreenWidth || screen.height != ScreenHeight) return;
    Impl& h = *impl_;
    bool first = h.last.width != ScreenWidth;
    copyChanged(h.last, screen, changed, count);
    SDL_Surface* pixels = SDL_GetWindowSurface(h.window);
    if (!pixels) return;
    if (first) return h.redraw();
    h.shown.clear();
    for (int i = 0; i < count; ++i) {
        Rect out = h.drawScaled(pixels, screen, intersect(changed[i], Rect{0, 0, ScreenWidth, ScreenHeight}));
        if (!out.empty()) h.shown.push_back(SDL_Rect{out.left, out.top, out.width(), out.height()});
    }
    if (!h.shown.empty()) SDL_UpdateWindowSurfaceRects(h.window, h.shown.data(), int(h.shown.size()));
}

uint32_t SdlHost::frameMs() { return impl_->frameMs; }

bool SdlHost::pollEvent(HostEvent& ev) {
    impl_->feedScript();
    impl_->endBeep();
    impl_->pump();
    SDL_Event e;
    while (impl_->queue.empty() && SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
        impl_->translate(e);
    if (impl_->queue.empty()) return false;
    ev = impl_->queue.front();
    impl_->queue.pop_front();
    return true;
}

void SdlHost::wait(const int* fds, int fdCount, uint32_t deadlineMs) {
    Impl& h = *impl_;
    if (!h.queue.empty()) return;
    // The loop is idle, so a due shot shows every earlier input handled.
    ScriptStep step;
    if (h.player.take(h.now(), true, step)) return playStep(step, h.queue);
    h.endBeep();
    uint32_t now = h.now();
    int timeout = earlier(earlier(msUntil(now, deadlineMs), msUntil(now, h.player.nextAt())), msUntil(now, h.beepEnds));
    if (h.displayFd >= 0) {
        h.waitOnDisplay(fds, fdCount, timeout);
    } else {
        if (fdCount > 0) h.watcher.arm(fds, fdCount);
        SDL_Event e;
        if (timeout < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeout)) h.translate(e);
    }
    h.lastPump = h.now();
}

uint32_t SdlHost::nowMs() { return impl_->now(); }
void SdlHost::beep() { impl_->beep(); }
void SdlHost::minimize() { SDL_MinimizeWindow(impl_->window); }
void SdlHost::maximize() { SDL_MaximizeWindow(impl_->window); }
void SdlHost::restore() { SDL_RestoreWindow(impl_->window); }
bool SdlHost::isMinimized() { return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_MINIMIZED) != 0; }
void SdlHost::flash(bool on) { SDL_FlashWindow(impl_->window, on ? SDL_FLASH_UNTIL_FOCUSED : SDL_FLASH_CANCEL); }

void SdlHost::setCursor(const CursorImage* c) {
    Impl& h = *impl_;
    if (!c || !c->bits || c->width <= 0 || c->height <= 0) {
        if (!h.arrow) h.arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        SDL_SetCursor(h.arrow);
        return;
    }
    for (auto& known : h.cursors)
        if (known.first == c) return SDL_SetCursor(known.second);
    const CursorBytes bytes = cursorBytes(*c);
    SDL_Cursor* made = SDL_CreateCursor(bytes.data.data(), bytes.mask.data(), bytes.width, c->height, c->hotX, c->hotY);
    if (!made) return;
    h.cursors.emplace_back(c, made);
    SDL_SetCursor(made);
}

void SdlHost::setIcon(int width, int height, const uint8_t* bits) {
    if (!bits || width <= 0 || height <= 0) return;
    std::vector<uint32_t> pixels = iconPixels(width, height, bits);
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    SDL_SetWindowIcon(impl_->window, icon);
    SDL_FreeSurface(icon);
}

void SdlHost::setTitle(const char* title) { SDL_SetWindowTitle(impl_->window, title ? title : ""); }

void SdlHost::setClipboardText(const std::string& text) { SDL_SetClipboardText(text.c_str()); }

std::string SdlHost::clipboardText() {
    char* text = SDL_GetClipboardText();
    std::string copy = text ? text : "";
    SDL_free(text);
    return copy;
}

void SdlHost::loadScript(std::vector<ScriptStep> steps) { impl_->player.load(std::move(steps)); }

const Surface& SdlHost::lastFrame() const { return impl_->last; }

}  // namespace plat
