// The warning line: one short text, shown for three seconds of play time.
#include "input/warning.h"

#include <cstring>

#include "gfx/color.h"
#include "gfx/font.h"
#include "input/input.h"
#include "shell/quillbex.h"

namespace {

constexpr uint8_t MaxWarning = 80;

uint8_t warningText[1 + MaxWarning];  // length byte, then the characters
// Milliseconds added up by UpdateWarning since the text was set.
int16_t warningAge;
int16_t warningShowTime = 3000;
plat::Rect warningRect;
plat::Font* warningFont;

// Longer texts (a relay warning may carry 255 characters) are cut to the line.
void SetWarning(const char* chars, size_t length) {
    // A length of 255 becomes 80, so the stored length never exceeds the characters held.
    warningText[0] = uint8_t(length < MaxWarning ? length : MaxWarning);
    std::memcpy(warningText + 1, chars, warningText[0]);
    // A new text replaces the current one and gets the full display time.
    warningAge = 0;
    plat::invalidate(hWndWarning, nullptr, false);
}

void PaintWarning(plat::Wnd* wnd) {
    plat::PaintInfo ps;
    plat::Dc* dc = plat::beginPaint(wnd, &ps);
    plat::fillRect(dc, warningRect, BrushTable[RED]);
    // Zero length means no warning; the fill alone then clears an expired one.
    if (warningText[0] != 0) RedrawWarning(dc);
    plat::endPaint(wnd, &ps);
}

}  // namespace

void Warning(const uint8_t* text) { SetWarning(reinterpret_cast<const char*>(text + 1), text[0]); }

// strnlen looks at no more than 80 characters, which is all SetWarning would keep.
void WarningCstr(const char* text) { SetWarning(text, strnlen(text, MaxWarning)); }

void UpdateWarning(uint32_t ms) {
    if (warningText[0] == 0) return;
    warningAge = int16_t(warningAge + uint16_t(ms));
    // The limit itself still shows: with steps of 100 ms the text stays at 3000 and goes at 3100.
    if (warningAge <= warningShowTime) return;
    warningText[0] = 0;
    plat::invalidate(hWndWarning, nullptr, false);
}

void InitWarning() {
    warningShowTime = 3000;
    warningText[0] = 0;
    warningAge = 0;
}

void RedrawWarning(plat::Dc* dc) {
    plat::Font* old = plat::selectFont(dc, warningFont);
    plat::setTextColor(dc, ColorTable[WHITE]);
    plat::setBkColor(dc, ColorTable[BLACK]);
    const char* chars = reinterpret_cast<const char*>(warningText + 1);
    plat::Size size = plat::textExtent(dc, chars, warningText[0]);
    // Centred by halving the spare width: 400 pixels with a text of 100 start it at 150. Wider
    // texts start left of the edge and lose both ends.
    plat::textOut(dc, (warningRect.width() - size.cx) / 2, -3, chars, warningText[0]);
    plat::selectFont(dc, old);
}

int32_t WARNINGWNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    switch (msg) {
        case plat::MsgCreate:
            warningRect = plat::clientRect(wnd);
            // Taken before the first paint, since RedrawWarning selects it without a check.
            warningFont = hfntCourierNew8;
            InitWarning();
            return 0;
        case plat::MsgDestroy: return 0;
        case plat::MsgPaint: PaintWarning(wnd); return 0;
        case plat::MsgLButtonDown: ClickInputLine(); return 0;
        default: return plat::defWindowProc(wnd, msg, wParam, lParam);
    }
}
