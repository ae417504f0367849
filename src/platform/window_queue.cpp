// The message queue, the idle wait, dispatch, default processing, the
// system timers and the accelerator tables.
#include <algorithm>
#include <cctype>

#include "platform/comm.h"
#include "platform/ending.h"
#include "platform/resource.h"
#include "platform/window_internal.h"

namespace plat {

namespace {

constexpr int QueueSize = 1024;
constexpr int MaxTimers = 32;
constexpr int MaxAccelTables = 8;
// While busy, the screen is shown at most this often.
constexpr uint32_t BusyPresentMs = 15;

Message queue[QueueSize];
int queueHead = 0;
int queueCount = 0;
bool quitPending = false;
int quitValue = 0;
int emptyPeeks = 0;
uint32_t lastPresentMs = 0;

struct Timer {
    bool used = false;
    Wnd* wnd = nullptr;
    uint16_t id = 0;
    uint32_t interval = 0;
    TimerProc proc = nullptr;
    uint32_t due = 0;
};
Timer timers[MaxTimers];
uint16_t lastAnonymousId = 0;

// Once nothing but timer ticks has happened for a while, ticks come at most
// every IdleTickMs: an idle program then wakes ten times a second instead of
// a hundred. Callers measure elapsed time, so a coarser tick changes nothing
// they compute; any other message or paint (input, or data from the line that
// changed the screen) brings the normal tick back at once.
constexpr uint32_t IdleAfterMs = 1000;
constexpr uint32_t IdleTickMs = 100;
uint32_t lastActivityMs = 0;

uint32_t nextDue(const Timer& t, uint32_t now) {
    bool idle = now - lastActivityMs >= IdleAfterMs;
    return now + (idle && t.interval < IdleTickMs ? IdleTickMs : t.interval);
}

void noteActivity(uint32_t now) {
    lastActivityMs = now;
    for (Timer& t : timers)
        if (t.used && int32_t(t.due - (now + t.interval)) > 0) t.due = now + t.interval;
}


Message& queueAt(int i) { return queue[(queueHead + i) % QueueSize]; }

bool pushBack(const Message& m) {
    if (queueCount == QueueSize) return false;
    queueAt(queueCount++) = m;
    return true;
}

// Characters made from a key come before the input that followed the key.
void pushFront(const Message& m) {
    if (queueCount == QueueSize) return;
    queueHead = (queueHead + QueueSize - 1) % QueueSize;
    ++queueCount;
    queue[queueHead] = m;
}

bool isDue(const Timer& t, uint32_t now) { return int32_t(now - t.due) >= 0; }

Timer* findTimer(const Wnd* wnd, uint16_t id) {
    for (Timer& t : timers)
        if (t.used && t.wnd == wnd && t.id == id) return &t;
    return nullptr;
}

bool anonymousIdInUse(uint16_t id) { return findTimer(nullptr, id) != nullptr; }

uint16_t newAnonymousId() {
    do ++lastAnonymousId;
    while (lastAnonymousId == 0 || anonymousIdInUse(lastAnonymousId));
    return lastAnonymousId;
}

Timer* dueTimer(uint32_t now) {
    Timer* best = nullptr;
    for (Timer& t : timers)
        if (t.used && isDue(t, now) && (!best || int32_t(t.due - best->due) < 0)) best = &t;
    return best;
}

uint32_t nextTimerDeadline(uint32_t now) {
    bool any = false;
    uint32_t soonest = 0;
    for (const Timer& t : timers) {
        if (!t.used) continue;
        uint32_t in = isDue(t, now) ? 0 : t.due - now;
        if (!any || in < soonest) soonest = in;
        any = true;
    }
    return any ? now + soonest : UINT32_MAX;
}

Wnd* windowNeedingPaint() {
    Wnd* slots = windowSlots();
    for (int i = 0; i < MaxWindows; ++i)
        if (slots[i].used && slots[i].updatePending && isVisible(&slots[i])) return &slots[i];
    return nullptr;
}

// Posted and input messages first, then the quit message, due timers and paints.
bool findMessage(Message* m, bool remove) {
    // Every loop takes its messages here, so a signal ends modal loops too.
    endIfSignalled();
    // New input is read only once what is queued has been handled.
    if (queueCount == 0) pumpHostEvents();
    if (queueCount > 0) {
        noteActivity(tickCount());
        *m = queueAt(0);
        if (remove) {
            queueHead = (queueHead + 1) % QueueSize;
            --queueCount;
        }
        return true;
    }
    uint32_t now = tickCount();
    if (quitPending) {
        *m = Message{nullptr, MsgQuit, 0, quitValue, now};
        if (remove) quitPending = false;
        return true;
    }
    if (Timer* t = dueTimer(now)) {
        *m = Message{t->wnd, MsgTimer, t->id, t->proc ? 1 : 0, now};
        // One message however late: the next one is a full interval away.
        if (remove) t->due = nextDue(*t, now);
        return true;
    }
    if (Wnd* w = windowNeedingPaint()) {
        noteActivity(now);
        *m = Message{w, MsgPaint, 0, 0, now};
        return true;
    }
    return false;
}

// A busy loop shows its progress now and then; an idle one at once, but
// never twice in one displayed frame.
uint32_t presentGapMs(bool idle) { return idle ? host()->frameMs() : std::max(BusyPresentMs, host()->frameMs()); }

void showChanges(uint32_t now) {
    composeScreen();
    DamageList changed = takeScreenChanges();
    if (changed.empty()) return;
    host()->present(screen(), changed.rects(), changed.count());
    lastPresentMs = now;
}

void presentScreen(bool idle) {
    if (!host()) return;
    uint32_t now = tickCount();
    if (now - lastPresentMs < presentGapMs(idle)) return;
    showChanges(now);
}

// Wakes for the first of the next timer and a present held back to the next frame.
uint32_t idleDeadline(uint32_t now) {
    uint32_t deadline = nextTimerDeadline(now);
    if (!screenChangesPending()) return deadline;
    uint32_t present = lastPresentMs + presentGapMs(true);
    return deadline == UINT32_MAX || int32_t(present - deadline) < 0 ? present : deadline;
}

void idleWait() {
    presentScreen(true);
    if (!host()) return;
    int fds[MaxWaitFds + 1];
    int n = commWaitFds(fds, MaxWaitFds);
    if (endSignalFd() >= 0) fds[n++] = endSignalFd();
    host()->wait(fds, n, idleDeadline(tickCount()));
}

int charOfKey(uint16_t key, bool ctrl) {
    switch (key) {
    case KeyBack: return 8;
    case KeyTab: return 9;
    case KeyReturn: return 13;
    case KeyEscape: return 27;
    default: break;
    }
    if (ctrl && key >= 'A' && key <= 'Z') return key - 'A' + 1;
    return 0;
}

int sysCharOfKey(uint16_t key) {
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::tolower(key);
    return 0;
}

}  // namespace

struct Accel {
    const AccelDef* defs = nullptr;
    int count = 0;
};

namespace {
Accel accels[MaxAccelTables];
}  // namespace

void queueMessage(Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    // A burst of moves to one window needs only the latest position.
    if (msg == MsgMouseMove && queueCount > 0) {
        Message& last = queueAt(queueCount - 1);
        if (last.msg == MsgMouseMove && last.wnd == wnd) {
            last.wParam = wParam;
            last.lParam = lParam;
            return;
        }
    }
    pushBack(Message{wnd, msg, wParam, lParam, tickCount()});
}

void removeWindowMessages(Wnd* wnd) {
    int kept = 0;
    for (int i = 0; i < queueCount; ++i)
        if (queueAt(i).wnd != wnd) queueAt(kept++) = queueAt(i);
    queueCount = kept;
}

void killWindowTimers(Wnd* wnd) {
    for (Timer& t : timers)
        if (t.used && t.wnd == wnd) t = Timer{};
}

int32_t sendMessage(Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    if (!isWindow(wnd)) return 0;
    return classOf(wnd).proc(wnd, msg, wParam, lParam);
}

bool postMessage(Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    if (wnd && !isWindow(wnd)) return false;
    return pushBack(Message{wnd, msg, wParam, lParam, tickCount()});
}

void postQuitMessage(int code) {
    quitPending = true;
    quitValue = code;
}

int quitCode() { return quitValue; }

bool peekMessage(Message* msg, bool remove) {
    if (!msg) return false;
    if (findMessage(msg, remove)) {
        emptyPeeks = 0;
        return true;
    }
    if (emptyPeeks > 0) {
        idleWait();
        if (findMessage(msg, remove)) {
            emptyPeeks = 0;
            return true;
        }
    } else {
        presentScreen(false);
    }
    emptyPeeks = 1;
    return false;
}

void presentNow() {
    if (host()) showChanges(tickCount());
}

bool getMessage(Message* msg) {
    if (!msg) return false;
    while (!peekMessage(msg, true)) {
    }
    return msg->msg != MsgQuit;
}

void translateMessage(const Message* msg) {
    if (!msg) return;
    if (msg->msg == MsgKeyDown) {
        int ch = charOfKey(msg->wParam, (msg->lParam & KeyCtrlFlag) != 0);
        if (ch) pushFront(Message{msg->wnd, MsgChar, uint16_t(ch), msg->lParam, msg->time});
    } else if (msg->msg == MsgSysKeyDown) {
        int ch = sysCharOfKey(msg->wParam);
        if (ch) pushFront(Message{msg->wnd, MsgSysChar, uint16_t(ch), msg->lParam, msg->time});
    }
}

int32_t dispatchMessage(const Message* msg) {
    if (!msg) return 0;
    if (msg->msg == MsgTimer) {
        Timer* t = findTimer(msg->wnd, msg->wParam);
        if (t && t->proc) {
            t->proc(msg->wnd, MsgTimer, msg->wParam, tickCount());
            return 0;
        }
    }
    return sendMessage(msg->wnd, msg->msg, msg->wParam, msg->lParam);
}

int32_t defWindowProc(Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    switch (msg) {
    case MsgPaint: {
        PaintInfo ps;
        beginPaint(wnd, &ps);
        endPaint(wnd, &ps);
        return 0;
    }
    case MsgEraseBackground: return eraseWithClassBrush(wnd);
    case MsgClose: destroyWindow(wnd); return 0;
    default: return 0;
    }
}

uint16_t setTimer(Wnd* wnd, uint16_t id, uint32_t intervalMs, TimerProc proc) {
    if (wnd && !isWindow(wnd)) return 0;
    Timer* t = wnd ? findTimer(wnd, id) : nullptr;
    for (int i = 0; !t && i < MaxTimers; ++i)
        if (!timers[i].used) t = &timers[i];
    if (!t) return 0;
    if (!wnd) id = newAnonymousId();
    uint32_t interval = intervalMs < TimerFloorMs ? TimerFloorMs : intervalMs;
    *t = Timer{true, wnd, id, interval, proc, tickCount() + interval};
    return id;
}

bool killTimer(Wnd* wnd, uint16_t id) {
    Timer* t = findTimer(wnd, id);
    if (!t) return false;
    *t = Timer{};
    return true;
}

uint32_t tickCount() { return host() ? host()->nowMs() : 0; }

Accel* loadAccelerators(Module* instance, const char* name) {
    int count = 0;
    const AccelDef* defs = name ? findAccelerators(name, &count) : nullptr;
    if (!defs || count <= 0) return nullptr;
    for (Accel& a : accels) {
        if (a.defs == defs) return &a;
        if (a.defs) continue;
        a = Accel{defs, count};
        return &a;
    }
    return nullptr;
}

bool translateAccelerator(Wnd* wnd, const Accel* table, const Message* msg) {
    if (!table || !msg || !isWindow(wnd) || msg->msg != MsgSysKeyDown) return false;
    for (int i = 0; i < table->count; ++i) {
        const AccelDef& def = table->defs[i];
        // Key codes of letters are upper case; other characters are their own code.
        if (std::toupper(static_cast<unsigned char>(def.key)) != msg->wParam) continue;
        sendMessage(wnd, MsgCommand, def.command, 1);
        return true;
    }
    return false;
}

}  // namespace plat
