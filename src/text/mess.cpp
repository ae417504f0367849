// The message window: message histories, the player list and the key help,
// all drawn against the window's bottom edge.
#include "text/mess.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "gfx/color.h"
#include "gfx/font.h"
#include "protocol/data.h"
#include "shell/quillbex.h"
#include "text/debug.h"
#include "text/ringbuf.h"
#include "views/galactic.h"
#include "views/info.h"

namespace {

// Ring lines, player rows and help pages share this width. The literal arrays add one for the
// terminator, while PlayerRow does not.
constexpr int16_t LineWidth = 80;
constexpr int16_t PaneRows = 10;
constexpr int16_t PlayerRows = 21;

enum : int16_t { CATEGORY_GENERAL = 0, CATEGORY_TEAM = 1, CATEGORY_SELF = 2 };

// The text carries no terminator, so only length says where it ends. The touched flag stays set
// after a player is removed, so the list still paints blanks over the old row.
struct PlayerRow {
    char text[LineWidth];
    int16_t length;
    int16_t touched;
};

// -1 means no ring. The history ring takes every message, and the other three each hold one
// category for the three-pane view.
int16_t historyRing = -1;
int16_t generalRing = -1;
int16_t teamRing = -1;
int16_t selfRing = -1;

PlayerRow playerTable[PlayerRows];

// 0 shows messages and 1 the player list. helpMode covers either without changing this value, so
// closing help brings the earlier view back. shortMode both splits the messages into three panes
// and picks the short help page.
int16_t messMode;
int16_t shortMode;
int16_t helpMode;
// Set on a mode change and used up by the next paint. Other repaints draw over what is already
// there.
int16_t needErase;
int16_t messRaised;

plat::Font* messFont;
int16_t messLineHeight;
int16_t messCharWidth;
plat::Rect messRect;

const char kPlayerHeader[] = "# Ship   Rank          Name        Kills  Win   Loss  Rat   Off   Def DI";
int16_t playerHeaderLength;  // measured at its first use

const char kBlankLine[LineWidth + 1] =
    "                                                                                ";

constexpr char kLongHelp[][LineWidth + 1] = {
    "  Set Speed        Directional               Transporter                        ",
    " 0   full stop    k  set course               z beam up                         ",
    " 1   warp 1       l  lock on planet/player    x beam down                       ",
    " 2   warp 2       o  orbit planet                                               ",
    " 3   warp 3                                Other                                ",
    " 4   warp 4       Shield                   c cloaking                           ",
    " 5   warp 5       s shield toggle          r refit                              ",
    " 6   warp 6       u  shield toggle         T tractor                            ",
    " 7   warp 7       [ shield down            y pressor                            ",
    " 8   warp 8                                                                     ",
    " 9   warp 9        Weapon                                                       ",
    " )   warp 10      t  launch torp                                                ",
    " !   warp 11      f  launch plasma torp                                         ",
    " @   warp 12      p  fire phaser                                                ",
    " #   maximum warp / 2   b bomb planet                                           ",
    " %   maximum warp       d detonate enemy                                        ",
    "                        D detonate own                                          ",
};

constexpr char kShortHelp[][LineWidth + 1] = {
    " Q quit        | # max warp    | s,u shield    | f plasma      | c cloak        ",
    " 1 warp 1-9    | % half max    | = full update | b bomb        | r refit        ",
    " ) warp 10     |               | [ shield up   | d detonate    | T tractor      ",
    " ! warp 11     | k set course  | ] shield down | D detonate    | y pressor      ",
    " @ warp 12     | l lock        | t torp        | z beam up     | R repair       ",
    " 0 stop        | o orbit       | p phaser      | x beam down   | E emergency    ",
};

// DrawHelp outputs exactly LineWidth characters of each row. A literal that is too short is padded
// with zeros, which this check finds at compile time; one that is too long does not compile at
// all.
template <size_t N>
constexpr bool FullWidth(const char (&page)[N][LineWidth + 1]) {
    for (size_t i = 0; i < N; ++i)
        for (int16_t c = 0; c < LineWidth; ++c)
            if (page[i][c] == '\0') return false;
    return true;
}
static_assert(FullWidth(kLongHelp) && std::size(kLongHelp) == 17);
static_assert(FullWidth(kShortHelp) && std::size(kShortHelp) == 6);

char OwnSlotLetter() { return ShipIdLetter(me.slot); }

// The ring of a category; anything unexpected counts as general.
int16_t RingOfCategory(int16_t category) {
    switch (category) {
        case CATEGORY_TEAM: return teamRing;
        case CATEGORY_SELF: return selfRing;
        default: return generalRing;
    }
}

// Sorts by the addressee that follows the arrow. In " F0->FED" c[3] and c[4] hold "->" and c+5
// holds "FED", which is the team category if our race letter is F and general otherwise.
int16_t AddresseeCategory(const uint8_t* text) {
    const char* c = reinterpret_cast<const char*>(text + 1);
    // The furthest character read below is c[7], so a text of fewer than 8 characters must leave
    // here.
    if (text[0] < 8) return CATEGORY_GENERAL;
    if (c[3] != '-' || c[4] != '>') return CATEGORY_GENERAL;
    if (std::memcmp(c + 5, "ALL", 3) == 0) return CATEGORY_GENERAL;
    static const char* const kTeams[] = {"FED", "ROM", "KLI", "ORI"};
    // Team names, like "ALL" above, have to be tested before the ship label: the second letter of
    // "FED" would otherwise pass for ship E.
    for (const char* team : kTeams)
        if (std::memcmp(c + 5, team, 3) == 0) return OwnRaceLetter() == team[0] ? CATEGORY_TEAM : CATEGORY_GENERAL;
    // The label is the second character of the addressee, so "F3" gives '3'.
    char ship = c[6];
    if (ship >= '0' && ship <= '9') {
        DebugMessage("parse ring: ship label=%c", OwnSlotLetter());
        return ship == OwnSlotLetter() ? CATEGORY_SELF : CATEGORY_GENERAL;
    }
    // An upper-case label is folded before the comparison, so 'B' matches our own letter 'b'.
    if (ship >= 'A' && ship <= 'Z') return ship - 'A' + 'a' == OwnSlotLetter() ? CATEGORY_SELF : CATEGORY_GENERAL;
    return CATEGORY_GENERAL;
}

// Character i of a length-prefixed text, a blank past its end.
char CharAt(const uint8_t* text, int i) { return i < text[0] ? char(text[1 + i]) : ' '; }

void WhiteOnBlack(plat::Dc* dc) {
    plat::setTextColor(dc, ColorTable[WHITE]);
    plat::setBkColor(dc, ColorTable[BLACK]);
}

void DrawMessages(plat::Dc* dc, plat::Font* font) {
    int16_t lh = messLineHeight;
    int16_t h = int16_t(messRect.height());
    if (shortMode == 0) {
        // Counts up from the bottom and leaves half a line free there: height 215, 20 rows and a
        // line height of 10 give y = 10.
        RedrawRing(historyRing, dc, font, messCharWidth, int16_t(h - GetRingRows(historyRing) * lh - lh / 2));
        return;
    }
    // Three stacked panes of ten rows. With height 400 and a line height of 10 they start at 95,
    // 195 and 295.
    int16_t y0 = int16_t(h - 3 * PaneRows * lh - lh / 2);
    RedrawRing(generalRing, dc, font, messCharWidth, y0);
    RedrawRing(teamRing, dc, font, messCharWidth, int16_t(y0 + PaneRows * lh));
    RedrawRing(selfRing, dc, font, messCharWidth, int16_t(y0 + 2 * PaneRows * lh));
}

void DrawPlayerList(plat::Dc* dc) {
    int16_t lh = messLineHeight;
    if (playerHeaderLength == 0) playerHeaderLength = int16_t(std::strlen(kPlayerHeader));
    plat::textOut(dc, messCharWidth, lh / 2, kPlayerHeader, playerHeaderLength);
    for (int16_t i = 0; i < PlayerRows; ++i) {
        const PlayerRow& row = playerTable[i];
        if (!row.touched) continue;
        // Rows start two lines below the header. With a line height of 10 the header is at 5, slot
        // 0 at 25 and slot 3 at 55.
        int y = lh / 2 + 2 * lh + i * lh;
        // The new text may be shorter than the old, and an ordinary repaint does not clear the
        // window, so the row is blanked first.
        plat::textOut(dc, messCharWidth, y, kBlankLine, LineWidth);
        plat::textOut(dc, messCharWidth, y, row.text, row.length);
    }
}

void DrawHelp(plat::Dc* dc) {
    const char(*page)[LineWidth + 1] = shortMode ? kShortHelp : kLongHelp;
    int16_t count = int16_t(shortMode ? std::size(kShortHelp) : std::size(kLongHelp));
    DebugMessage("draw help: count=%d", count);
    int16_t lh = messLineHeight;
    int top = messRect.height() - count * lh - lh / 2;
    for (int16_t i = 0; i < count; ++i) plat::textOut(dc, messCharWidth, top + i * lh, page[i], LineWidth);
}

void CreateMess(plat::Wnd* wnd) {
    messRect = plat::clientRect(wnd);
    messFont = hfnt6x10;
    plat::Dc* dc = plat::getDc(wnd);
    // The metrics describe the font selected in the context, so the message font goes in before
    // measuring and the old one returns before the release.
    plat::Font* old = plat::selectFont(dc, messFont);
    plat::TextMetrics tm = plat::textMetrics(dc);
    plat::selectFont(dc, old);
    plat::releaseDc(wnd, dc);
    messLineHeight = int16_t(tm.height + tm.externalLeading);
    messCharWidth = int16_t(tm.aveCharWidth);
    generalRing = CreateRingBuffer(PaneRows, LineWidth);
    teamRing = CreateRingBuffer(PaneRows, LineWidth);
    selfRing = CreateRingBuffer(PaneRows, LineWidth);
    // Without a usable font the history gets no rows, and so names no ring.
    int16_t rows = messLineHeight > 0 ? int16_t((messRect.height() - messLineHeight) / messLineHeight) : 0;
    // One line of height is held back from the history: height 215 with a line height of 10 gives
    // 20 rows.
    historyRing = CreateRingBuffer(rows, LineWidth);
    messRaised = 0;
    plat::Rect place = plat::windowRect(wnd);
    // 80 text columns plus one character of margin on either side, since drawing starts at x =
    // messCharWidth.
    plat::moveWindow(wnd, 1, 1, 82 * messCharWidth, place.height(), true);
    // The move changed the width, and painting fills and frames this rectangle, so it is read
    // again.
    messRect = plat::clientRect(wnd);
}

void DestroyMess() {
    // Looping over addresses resets the variables themselves, so no deleted handle is left behind.
    for (int16_t* ring : {&historyRing, &generalRing, &teamRing, &selfRing}) {
        DeleteRingBuffer(*ring);
        *ring = -1;
    }
}

void SetRaised(int16_t raised) {
    messRaised = raised;
    if (messRaised) {
        plat::raiseWindow(hWndMess);
        return;
    }
    LowerMess();
    // Redraw what the raised window covered.
    RefreshGalactic();
    ResetInfo();
}

// The player list starts at the window's top and the long help page is
// taller than the strip below the views, so either comes up whole when asked
// for and goes back down with the messages.
void RaiseForContent() {
    // Help counts as well as the player list, whichever page is chosen. A window raised by a click
    // while showing messages therefore goes down at the next mode change that ends in messages.
    int16_t wanted = int16_t(helpMode == 1 || messMode == 1);
    if (wanted != messRaised) SetRaised(wanted);
}

// The alert level picks a colour, which in turn picks a brush. Both indexes are range-checked, and
// a value outside either table gives null.
const plat::Brush* AlertBrush() {
    int16_t alert = me.alert;
    if (alert < 0 || alert >= ALERT_COLOR_COUNT) return nullptr;
    int16_t color = AlertColorTable[alert];
    return color >= 0 && color < COLOR_COUNT ? BrushTable[color] : nullptr;
}

void PaintMess(plat::Wnd* wnd) {
    plat::PaintInfo ps;
    plat::Dc* dc = plat::beginPaint(wnd, &ps);
    // The fill covers the whole client area, so it must come before the frame and the text or it
    // would wipe them out.
    if (needErase == 1) {
        plat::fillRect(dc, messRect, BrushTable[BLACK]);
        needErase = 0;
    }
    plat::frameRect(dc, messRect, AlertBrush());
    RedrawMess(dc, messFont);
    plat::endPaint(wnd, &ps);
}

// Callers must pass a length from 0 to LineWidth, because the copy does not check it. Slots
// outside 0 to 20 are ignored.
void StorePlayer(int16_t slot, const char* text, int16_t length) {
    if (slot < 0 || slot >= PlayerRows) return;
    PlayerRow& row = playerTable[slot];
    std::memcpy(row.text, text, size_t(length));
    row.length = length;
    row.touched = 1;
    if (helpMode == 0 && messMode == 1) RefreshMess();
}

// RefreshMess does not ask for an erase, so without the flag parts of the previous page would
// remain wherever the new one draws nothing.
void ModeChanged() {
    needErase = 1;
    RefreshMess();
}

}  // namespace

int32_t MESSWNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    switch (msg) {
        case plat::MsgCreate: CreateMess(wnd); return 0;
        case plat::MsgDestroy: DestroyMess(); return 0;
        case plat::MsgPaint: PaintMess(wnd); return 0;
        // A click flips the stacking whatever the window is showing.
        case plat::MsgLButtonDown: SetRaised(int16_t(!messRaised)); return 0;
        default: return plat::defWindowProc(wnd, msg, wParam, lParam);
    }
}

int16_t ParseMessage(const uint8_t* text) {
    int16_t category = AddresseeCategory(text);
    // Unlike the sorting, this trace also runs for short texts, so CharAt supplies blanks past the
    // end.
    DebugMessage("parse ring: msg[6-8]=%c%c%c, ring=%d", CharAt(text, 5), CharAt(text, 6), CharAt(text, 7),
                 category);
    return category;
}

void InsertMessage(const uint8_t* text) {
    // Each message is stored twice, in the history and in its category's ring, so switching
    // between one pane and three needs no sorting again.
    InsertRingPstr(historyRing, text);
    InsertRingPstr(RingOfCategory(ParseMessage(text)), text);
    if (helpMode == 0 && messMode == 0) RefreshMess();
}

// This text has no addressee and goes to the history alone, so the three-pane view does not show
// it.
void InsertMessageCstr(const char* text) {
    InsertRingCstr(historyRing, text);
    if (messMode == 0) RefreshMess();
}

void PrintMessage(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    // Output longer than 255 characters is cut, and the buffer still ends in a terminator.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    InsertMessageCstr(buffer);
}

void InsertPlayer(int16_t slot, const uint8_t* line) {
    // The length byte can reach 255, so it is capped at the row size: 95 is stored as 80.
    StorePlayer(slot, reinterpret_cast<const char*>(line + 1), int16_t(line[0] < LineWidth ? line[0] : LineWidth));
}

// An empty row still counts as touched, which makes the next list paint blank out the departed
// player.
void RemovePlayer(int16_t slot) { StorePlayer(slot, "", 0); }

int16_t GetMessMode() { return messMode; }

int16_t ToggleMessMode() {
    if (messMode == 0 || messMode == 1) {
        // Help is closed as the mode flips, so toggling while help covers the messages leads to
        // the player list, not back to the messages.
        messMode = int16_t(1 - messMode);
        helpMode = 0;
    }
    ModeChanged();
    RaiseForContent();
    return messMode;
}

void SwitchMessMode(int16_t mode) {
    switch (mode) {
        case 0:
        case 1:
            messMode = mode;
            helpMode = 0;
            break;
        // messMode is left alone here, so it still names the view to show when help closes.
        case 2: helpMode = 1; break;
        default: DebugMessage("in SwitchMessMode:  invalide newMode=%d", mode);
    }
    ModeChanged();
    RaiseForContent();
}

// Whether the window is raised does not depend on shortMode, so RaiseForContent is not needed
// here.
void ToggleMessShortMode() {
    shortMode = int16_t(!shortMode);
    ModeChanged();
}

void ToggleMessHelpMode() {
    helpMode = int16_t(!helpMode);
    ModeChanged();
    RaiseForContent();
}

bool MessHelpShown() { return helpMode == 1; }

void LowerMess() {
    // The order matters: lowering the debug window second puts it beneath this one.
    plat::lowerWindow(hWndMess);
    plat::lowerWindow(hWndDebug);
}

void RedrawMess(plat::Dc* dc, plat::Font* font) {
    plat::Font* old = plat::selectFont(dc, font);
    WhiteOnBlack(dc);
    // Help is tested first because it covers either mode.
    if (helpMode == 1)
        DrawHelp(dc);
    else if (messMode == 0)
        DrawMessages(dc, font);
    else if (messMode == 1)
        DrawPlayerList(dc);
    else
        DebugMessage("in RedrawMess:  invalid messMode=%d", messMode);
    plat::selectFont(dc, old);
}

// Only marks the window; the drawing happens when its paint message reaches PaintMess.
void RefreshMess() { plat::invalidate(hWndMess, nullptr, false); }

// Clears the player rows and the modes only. The rings and their messages stay, since their life
// is tied to the window's creation and destruction.
void InitMess() {
    for (PlayerRow& row : playerTable) row = PlayerRow{};
    messMode = 0;
    shortMode = 0;
    helpMode = 0;
}
