// The entry window: race counts and open races as the relay offers them, a
// race chosen with a click and a ship class with a key.
#include "input/entry.h"

#include <cstdio>

#include "gfx/bitmap.h"
#include "gfx/color.h"
#include "gfx/font.h"
#include "protocol/data.h"
#include "protocol/send.h"
#include "shell/quillbex.h"
#include "shell/state.h"

namespace {

// Side in pixels of one race box. The boxes stand side by side from x = 0 along the bottom of the
// window, so box i starts at 75 * i.
constexpr int16_t BoxSize = 75;
constexpr int16_t QuitBox = 4;
constexpr int16_t StartCountdown = 120;
constexpr int16_t RaceChosen = 28;  // the code a click sends with the race
constexpr int16_t QuitRequest = 2;

plat::Rect entryRect;
plat::Font* entryFont;
int16_t entryCountdown = StartCountdown;
// Set to 1 once a race or class has been sent. It stays set until InitEntry or ResetEntry clears
// it, and ENTRYWNDPROC acts on it.
int16_t entryChosen;
int16_t entryButtonDown;
// Last pointer position seen. Key messages bring no position of their own, so ClassKey takes the
// race from here.
int16_t entryMouseX;
int16_t entryMouseY;

int16_t Height() { return int16_t(entryRect.bottom); }

void DrawPicture(plat::Dc* dc, plat::Dc* mem, plat::Bitmap* bm, int x, int y) {
    if (!bm) return;
    plat::Size size = plat::bitmapSize(bm);
    plat::Bitmap* old = plat::selectBitmap(mem, bm);
    plat::bitBlt(dc, x, y, size.cx, size.cy, mem, 0, 0, plat::Rop::Copy);
    // The memory context serves one picture after another, so its earlier bitmap goes back in
    // before the next use or its deletion.
    plat::selectBitmap(mem, old);
}

void DrawText(plat::Dc* dc, int x, int y, const char* format, int value) {
    char text[8];
    // Counts and countdown are 16-bit, so the longest text, "-32768", fits the buffer and n is the
    // true length.
    int n = std::snprintf(text, sizeof text, format, value);
    plat::textOut(dc, x, y, text, n);
}

void DrawTitles(plat::Dc* dc, plat::Dc* mem) {
    plat::setTextColor(dc, ColorTable[BLACK]);
    plat::setBkColor(dc, ColorTable[LIGHT_GREY]);
    DrawPicture(dc, mem, hbmTitleTop, 86, 20);
    DrawPicture(dc, mem, hbmTitleBottom, 86, 120);
    DrawPicture(dc, mem, hbmInstruction, 40, 225);
    DrawPicture(dc, mem, hbmEntryBoxes, 1, 301);
}

void DrawFrame(plat::Dc* dc) {
    plat::Pen* old = plat::selectPen(dc, PenTable[LIGHT_GREY]);
    plat::moveTo(dc, 0, 300);
    plat::lineTo(dc, 374, 300);
    plat::moveTo(dc, 0, 300);
    plat::lineTo(dc, 0, 374);
    plat::lineTo(dc, 374, 374);
    plat::selectPen(dc, old);
}

void DrawRaces(plat::Dc* dc, plat::Dc* mem) {
    int16_t h = Height();
    for (int16_t i = 0; i < RACE_COUNT; ++i) {
        plat::setTextColor(dc, ColorTable[RaceColorTable[i]]);
        DrawPicture(dc, mem, hbmInsignia[i], BoxSize * i + 27, h - 48);
        DrawText(dc, BoxSize * i + 20, h - 20, "%d", game.raceCount[i]);
        // Bit i of openRaces stands for race i. With 13 (binary 1101) only race 1 is hatched, over
        // its insignia and count.
        if (!((game.openRaces >> i) & 1)) HatchEntryBox(dc, i);
    }
}

void PaintEntry(plat::Wnd* wnd) {
    plat::PaintInfo ps;
    plat::Dc* dc = plat::beginPaint(wnd, &ps);
    plat::Dc* mem = plat::createMemoryDc(dc);
    plat::Font* oldFont = plat::selectFont(dc, entryFont);
    DrawTitles(dc, mem);
    DrawFrame(dc);
    plat::setTextColor(dc, ColorTable[WHITE]);
    // DrawRaces changes the text colour but not this background, so it holds for the race counts
    // too.
    plat::setBkColor(dc, ColorTable[BLACK]);
    // The whole number, also once it has more digits than the field's three.
    DrawText(dc, 330, Height() - 52, "%3d", entryCountdown);
    DrawRaces(dc, mem);
    plat::selectFont(dc, oldFont);
    plat::deleteDc(mem);
    plat::endPaint(wnd, &ps);
}

void StorePosition(int32_t lParam) {
    entryMouseX = plat::lowWord(lParam);
    entryMouseY = plat::highWord(lParam);
}

void ButtonUp(int32_t lParam) {
    // A release counts only after a press seen by this window.
    if (entryButtonDown != 1) return;
    entryButtonDown = 0;
    StorePosition(lParam);
    int16_t box = EntryBoxAt(entryMouseX, entryMouseY);
    if (box == QuitBox) {
        // Quitting leaves entryChosen alone, so this click does not itself cause the move to
        // ST_WAIT.
        SendEntry(0, QuitRequest);
        return;
    }
    SendEntry(box, RaceChosen);
    entryChosen = 1;
}

// Class keys send class * 4: SC, DD, CA, BB, AS, SB.
int16_t ClassCode(uint16_t ch) {
    // Setting bit 0x20 folds capitals to small letters: 'S' (0x53) becomes 's' (0x73).
    switch (ch | 0x20) {
        case 's': return 0;
        case 'd': return 4;
        case 'c': return 8;
        case 'b': return 12;
        case 'a': return 16;
        case 'o': return 20;
        default: return -1;
    }
}

void ClassKey(uint16_t ch) {
    int16_t code = ClassCode(ch);
    if (code < 0) return;
    SendEntry(EntryBoxAt(entryMouseX, entryMouseY), code);
    entryChosen = 1;
}

int32_t Handle(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    switch (msg) {
        case plat::MsgCreate:
            entryRect = plat::clientRect(wnd);
            entryFont = hfnt6x10;
            return 0;
        case plat::MsgPaint: PaintEntry(wnd); return 0;
        case plat::MsgMouseMove:
            // Takes the keyboard as the pointer moves over the window, so that class keys arrive
            // here.
            plat::setFocus(wnd);
            StorePosition(lParam);
            return 0;
        case plat::MsgLButtonDown: entryButtonDown = 1; return 0;
        case plat::MsgLButtonUp: ButtonUp(lParam); return 0;
        case plat::MsgChar: ClassKey(wParam); return 0;
        default: return plat::defWindowProc(wnd, msg, wParam, lParam);
    }
}

// Must list the same messages as the cases in Handle; one missing here would not trigger the state
// change in ENTRYWNDPROC.
bool Handled(uint16_t msg) {
    switch (msg) {
        case plat::MsgCreate:
        case plat::MsgPaint:
        case plat::MsgMouseMove:
        case plat::MsgLButtonDown:
        case plat::MsgLButtonUp:
        case plat::MsgChar: return true;
        default: return false;
    }
}

}  // namespace

int32_t ENTRYWNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    int32_t result = Handle(wnd, msg, wParam, lParam);
    // Runs after the message is dealt with, so the click or key that made the choice also changes
    // the state. While entryChosen stays 1, even a later mouse move would bring ST_WAIT back.
    if (Handled(msg) && entryChosen == 1 && GetState() != ST_WAIT) SetState(ST_WAIT);
    return result;
}

void InitEntry() {
    for (int16_t& count : game.raceCount) count = 0;
    // Binary 1111: races 0 to 3 all start open.
    game.openRaces = 15;
    QuitCount = 0;
    entryCountdown = StartCountdown;
    entryChosen = 0;
}

// Readies the window for another choice but, unlike InitEntry, keeps the race counts, open races
// and QuitCount.
void ResetEntry() {
    entryCountdown = StartCountdown;
    entryChosen = 0;
}

void RefreshEntry() {
    // Counts down before the minimised check, so time also runs while the window is hidden.
    --entryCountdown;
    if (plat::isMinimized(hWndMain)) {
        plat::flashWindow(hWndMain, true);
        plat::messageBeep();
        return;
    }
    plat::raiseWindow(hWndEntry);
    plat::invalidate(hWndEntry, nullptr, true);
}

int16_t EntryBoxAt(int16_t x, int16_t y) {
    // Everything above the row of boxes, its top edge included, counts as quit, as does anything
    // right of the fourth box. Within the row, x = 160 is past 150 but below 225, giving race 2.
    if (y <= Height() - BoxSize) return QuitBox;
    if (x < BoxSize) return 0;
    if (x < 2 * BoxSize) return 1;
    if (x < 3 * BoxSize) return 2;
    if (x < 4 * BoxSize) return 3;
    return QuitBox;
}

void HatchEntryBox(plat::Dc* dc, int16_t i) {
    int16_t h = Height();
    int left = BoxSize * i;
    plat::Pen* old = plat::selectPen(dc, PenTable[LIGHT_GREY]);
    // Each pass draws two parallel diagonals, one from the top left corner inwards and one towards
    // the bottom right. At d = 5 the first cuts 5 pixels off the corner; at d = 75 it is the full
    // diagonal and the second shrinks to a point.
    for (int d = 5; d <= BoxSize; d += 5) {
        plat::moveTo(dc, left, h - BoxSize + d);
        plat::lineTo(dc, left + d, h - BoxSize);
        plat::moveTo(dc, left + d, h);
        plat::lineTo(dc, left + BoxSize, h - BoxSize + d);
    }
    plat::selectPen(dc, old);
}
