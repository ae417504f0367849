// The modern terminal on the desktop: libvterm parses the host's bytes onto
// its 24 x 80 screen and turns keys into what an xterm sends; this module
// keeps the lines that scroll off the top and the view, and draws the cells
// in the console's font and colours.
#include "link/vtmodern.h"

#include <vterm.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "link/serial.h"
#include "link/vtemu.h"
#include "link/vtkeys.h"
#include "link/vtview.h"
#include "platform/window.h"

namespace {

constexpr int OutOfSight = -100;

VTerm* vt = nullptr;
VTermScreen* screen = nullptr;
bool cursorVisible = true;

// The scrollback: a ring of the lines pushed off the top, newest at `newest`.
VmCell scrollback[VM_SCROLLBACK_LINES][NUM_COLUMNS];
int scrollbackCount = 0;
int newest = -1;
int viewOffset = 0;

// The library gets only well-formed UTF-8: it shows a broken character for
// either half of one cut between two writes, and misplaces the cursor on a
// stray continuation byte. So the start of a character that a read cut off
// is kept for the next read, and every malformed byte becomes U+FFFD.
uint8_t held[4];
int heldCount = 0;

int Utf8Length(uint8_t lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }
bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The library overruns its table of arguments on a control sequence with
// more of them than it holds: parameters after the sixteenth go no further.
constexpr int MaxCsiArguments = 16;
const uint8_t Esc = 0x1B, Bel = 0x07, Can = 0x18, Sub = 0x1A, Del = 0x7F;
// Inside a sequence, after its ESC as among its parameters, the library acts
// on a control character where it stands and passes over DEL; ESC, CAN and
// SUB end the sequence.
bool IsControlWithin(uint8_t b) { return (b < 0x20 && b != Esc && b != Can && b != Sub) || b == Del; }
// Between an ESC and the byte that tells its kind, the library also passes
// over intermediates and anything past ASCII.
bool IsPassedOverAfterEsc(uint8_t b) { return IsControlWithin(b) || (b >= 0x20 && b <= 0x2F) || b >= 0x80; }
enum class Csi : uint8_t { Outside, Escape, Parameters };
Csi csi = Csi::Outside;
int csiSeparators = 0;

bool KeepForLibrary(uint8_t b) {
    if (b == Esc || b == Can || b == Sub) {
        csi = b == Esc ? Csi::Escape : Csi::Outside;
        return true;
    }
    if (csi == Csi::Escape) {
        if (IsPassedOverAfterEsc(b)) return true;
        csi = b == '[' ? Csi::Parameters : Csi::Outside;
        csiSeparators = 0;
        return true;
    }
    if (csi != Csi::Parameters) return true;
    if (b >= 0x40 && b <= 0x7E) csi = Csi::Outside;  // the final byte
    if (b == ';' || b == ':') return ++csiSeparators < MaxCsiArguments;
    return (b < '0' || b > '9') || csiSeparators < MaxCsiArguments;
}

// The library copies the text of a string sequence with strncpy, which can
// read past the count it was handed until it meets a NUL: it gets a copy of
// the bytes with a NUL behind them. Outside a sequence the bytes up to the
// next ESC are copied as they are; inside one, byte by byte.
void Write(const uint8_t* p, size_t n) {
    static std::vector<char> copy;
    copy.resize(n + 1);
    char* out = copy.data();
    const uint8_t* end = p + n;
    while (p < end) {
        if (csi == Csi::Outside) {
            const void* esc = std::memchr(p, Esc, size_t(end - p));
            const uint8_t* text = esc ? static_cast<const uint8_t*>(esc) : end;
            out = std::copy(p, text, out);
            p = text;
            if (p == end) break;
        }
        if (KeepForLibrary(*p)) *out++ = char(*p);
        ++p;
    }
    const size_t count = size_t(out - copy.data());
    if (count == 0) return;
    *out = '\0';
    vterm_input_write(vt, copy.data(), count);
}

// The length of the well-formed character at p, 0 when it is malformed.
size_t CharacterLength(const uint8_t* p, const uint8_t* end) {
    if (*p < 0x80) return 1;
    if (*p < 0xC2 || *p > 0xF4) return 0;
    const size_t n = size_t(Utf8Length(*p));
    if (size_t(end - p) < n) return 0;
    for (size_t i = 1; i < n; ++i)
        if (!IsContinuation(p[i])) return 0;
    // A C1 control written as a character: the library would move the cursor
    // back one column for it.
    if (p[0] == 0xC2 && p[1] < 0xA0) return 0;
    return n;
}

// Eight bytes at a time while none has its top bit set.
const uint8_t* SkipAscii(const uint8_t* p, const uint8_t* end) {
    while (end - p >= 8) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        if (w & 0x8080808080808080ull) break;
        p += 8;
    }
    return p;
}

void WriteWellFormed(const uint8_t* p, size_t n) {
    static const uint8_t ReplacementUtf8[] = {0xEF, 0xBF, 0xBD};
    const uint8_t* end = p + n;
    const uint8_t* run = p;
    while ((p = SkipAscii(p, end)) < end) {
        if (const size_t len = CharacterLength(p, end)) {
            p += len;
            continue;
        }
        Write(run, size_t(p - run));
        Write(ReplacementUtf8, sizeof ReplacementUtf8);
        // A character cut short is one replacement, not one for each of its bytes.
        const uint8_t lead = *p++;
        const bool validLead = lead >= 0xC2 && lead <= 0xF4;
        for (int i = 1; validLead && i < Utf8Length(lead) && p < end && IsContinuation(*p); ++i) ++p;
        run = p;
    }
    Write(run, size_t(end - run));
}

// How many bytes at the end of a read begin a character that is not complete.
size_t CutTail(const uint8_t* p, size_t n) {
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        const uint8_t b = p[n - back];
        if (IsContinuation(b)) continue;
        return b >= 0xC0 && Utf8Length(b) > int(back) ? back : 0;
    }
    return 0;
}

// Completes the held character with the read's first bytes; returns how many it took.
size_t CompleteHeld(const uint8_t* p, size_t n) {
    size_t taken = 0;
    while (heldCount < Utf8Length(held[0]) && taken < n && IsContinuation(p[taken])) held[heldCount++] = p[taken++];
    const bool waiting = heldCount < Utf8Length(held[0]) && taken == n;
    if (!waiting) {
        WriteWellFormed(held, size_t(heldCount));
        heldCount = 0;
    }
    return taken;
}

// Bytes for the library with any character cut by the end of a read held back.
void Feed(const uint8_t* bytes, size_t n) {
    if (heldCount > 0) {
        const size_t taken = CompleteHeld(bytes, n);
        bytes += taken;
        n -= taken;
    }
    const size_t tail = CutTail(bytes, n);
    WriteWellFormed(bytes, n - tail);
    std::memcpy(held + heldCount, bytes + n - tail, tail);
    heldCount += int(tail);
}

// Control strings never reach the library: operating system commands
// (ESC ], titles and the like), device control (ESC P), application program
// commands, privacy messages and start-of-string (ESC _, ESC ^, ESC X), up
// to BEL or ESC \ (CAN and SUB cancel one). The terminal shows and answers
// none of them, and this version of the library reads past the end of a
// write that ends inside one and prints the text of the last three kinds.
// Nor does it get the repeat sequence (CSI n b), which it loops on for ever
// when no character came before: the wrapper repeats the character left of
// the cursor itself. An escape sequence that a read cuts off before these
// can be told apart waits for the next read.
enum class Strings : uint8_t { Outside, Inside };
Strings strings = Strings::Outside;
// Room for any sequence a host sends, long colour and parameter lists included.
constexpr size_t PendingMax = 256;
uint8_t pending[PendingMax];
size_t pendingCount = 0;

bool StartsString(uint8_t b) { return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X'; }

const uint8_t* FindEsc(const uint8_t* p, const uint8_t* end) {
    return static_cast<const uint8_t*>(std::memchr(p, Esc, size_t(end - p)));
}

// The character left of the cursor, count times, as far as the line goes.
void RepeatPrevious(int count) {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    VTermScreenCell cell;
    int column = pos.col - 1;
    if (column > 0 && vterm_screen_get_cell(screen, {pos.row, column}, &cell) && cell.chars[0] == 0xFFFFFFFFu)
        --column;  // the second half of a wide character
    if (column < 0 || !vterm_screen_get_cell(screen, {pos.row, column}, &cell)) return;
    const uint32_t ch = cell.chars[0];
    if (ch == 0 || ch > 0x10FFFF || cell.width < 1) return;
    std::string copies;
    for (int i = std::min(count, (NUM_COLUMNS - pos.col) / cell.width); i > 0; --i) AppendUtf8(copies, ch);
    Write(reinterpret_cast<const uint8_t*>(copies.data()), copies.size());
}

bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }
bool IsSeparator(uint8_t b) { return b == ';' || b == ':'; }
bool IsParameter(uint8_t b) { return IsDigit(b) || IsSeparator(b) || IsControlWithin(b); }

// The repeat count: the first parameter, at least 1, no more than a line.
int RepeatCount(const uint8_t* p, const uint8_t* end) {
    int n = 0;
    for (; p < end && !IsSeparator(*p); ++p)
        if (IsDigit(*p)) n = std::min(n * 10 + (*p - '0'), int(NUM_COLUMNS));
    return std::max(n, 1);
}

// The control characters inside a sequence, acted on before it.
void FeedControlsWithin(const uint8_t* p, const uint8_t* end) {
    for (; p < end; ++p)
        if (IsControlWithin(*p) && *p != Del) Feed(p, 1);
}

// Keeps the rest of the read, an unfinished escape sequence, for the next
// one; one too long to be either kind is dropped.
const uint8_t* Pend(const uint8_t* esc, const uint8_t* end) {
    pendingCount = size_t(end - esc) <= PendingMax ? size_t(end - esc) : 0;
    std::memcpy(pending, esc, pendingCount);
    return end;
}

// The bytes before a sequence the library does not get, and the controls
// inside it. Told as its ESC would have told it, the library leaves any
// sequence it is inside (an ESC before this one can leave it there).
void FeedUpToSwallowedEsc(const uint8_t* p, const uint8_t* esc, const uint8_t* last) {
    Feed(p, size_t(esc - p));
    Write(&Can, 1);
    FeedControlsWithin(esc + 1, last);
}

// Feeds the bytes up to a string's start and returns where the string's text begins.
const uint8_t* FeedUpToString(const uint8_t* p, const uint8_t* end) {
    for (const uint8_t* esc = FindEsc(p, end); esc; esc = FindEsc(esc + 1, end)) {
        // The byte that tells the sequence's kind.
        const uint8_t* kind = std::find_if_not(esc + 1, end, IsPassedOverAfterEsc);
        const uint8_t* params = kind + 1;
        const uint8_t* final = kind < end && *kind == '[' ? std::find_if_not(params, end, IsParameter) : nullptr;
        if (kind == end || final == end) {
            Feed(p, size_t(esc - p));
            return Pend(esc, end);
        }
        if (StartsString(*kind)) {
            FeedUpToSwallowedEsc(p, esc, kind);
            strings = Strings::Inside;
            return kind + 1;
        }
        if (final && *final == 'b') {
            FeedUpToSwallowedEsc(p, esc, final);
            RepeatPrevious(RepeatCount(params, final));
            p = final + 1;
            esc = final;
        }
    }
    Feed(p, size_t(end - p));
    return end;
}

// Skips a string's text and returns where the bytes after it begin.
const uint8_t* SkipString(const uint8_t* p, const uint8_t* end) {
    auto ends = [](uint8_t b) { return b == Esc || b == Bel || b == Can || b == Sub; };
    const uint8_t* stop = std::find_if(p, end, ends);
    if (stop == end) return end;
    // BEL ends a string; CAN and SUB cancel it.
    if (*stop != Esc) {
        strings = Strings::Outside;
        return stop + 1;
    }
    // ESC \ ends the string; an ESC before anything else ends it and starts a
    // sequence. One that ends the read waits: ESC \ outside a string does nothing.
    strings = Strings::Outside;
    if (stop + 1 == end) return Pend(stop, end);
    return stop[1] == '\\' ? stop + 2 : stop;
}

void FeedOutsideStrings(const uint8_t* p, const uint8_t* end) {
    while (p < end) p = strings == Strings::Outside ? FeedUpToString(p, end) : SkipString(p, end);
}

constexpr uint32_t Replacement = 0xFFFD;

VmCell CellOf(const VTermScreenCell& c) {
    // A wide character's second half and an empty cell both show as blank;
    // the library decodes overlong forms past Unicode's last character.
    const uint32_t ch = c.chars[0] == 0 || c.chars[0] == 0xFFFFFFFFu ? ' '
                        : c.chars[0] > 0x10FFFF                     ? Replacement
                                                                    : c.chars[0];
    return {ch, uint8_t((c.attrs.bold ? VmBold : 0) | (c.attrs.reverse ? VmReverse : 0))};
}

int PushLine(int cols, const VTermScreenCell* cells, void*) {
    newest = (newest + 1) % VM_SCROLLBACK_LINES;
    scrollbackCount = std::min(scrollbackCount + 1, VM_SCROLLBACK_LINES);
    VmCell* line = scrollback[newest];
    for (int c = 0; c < NUM_COLUMNS; ++c) line[c] = c < cols ? CellOf(cells[c]) : VmCell{' ', 0};
    // A view into the scrollback stays on the same lines while new ones arrive.
    if (viewOffset > 0) viewOffset = std::min(viewOffset + 1, scrollbackCount);
    return 1;
}

int SetProperty(VTermProp prop, VTermValue* value, void*) {
    if (prop == VTERM_PROP_CURSORVISIBLE) cursorVisible = value->boolean;
    return 1;
}

int Bell(void*) {
    plat::messageBeep();
    return 1;
}

const VTermScreenCallbacks Callbacks = {
    nullptr,      // damage: the console repaints whole after every chunk
    nullptr,      // moverect
    nullptr,      // movecursor: read when drawing
    SetProperty,  // titles and the rest are swallowed
    Bell,
    nullptr,  // resize: the screen keeps its size
    PushLine,
    nullptr,  // popline: the screen never grows
};

void SendToHost(const char* bytes, size_t len, void*) {
    while (len > 0) {
        const int16_t n = int16_t(std::min<size_t>(len, 0x7FFF));
        SerialWrite(bytes, n);
        bytes += n;
        len -= size_t(n);
    }
}

const VmCell& ScrollbackLine(int back, int column) {
    const int slot = ((newest - (back - 1)) % VM_SCROLLBACK_LINES + VM_SCROLLBACK_LINES) % VM_SCROLLBACK_LINES;
    return scrollback[slot][column];
}

void BackToLive() {
    viewOffset = 0;
    VmClearSelection();
}

// --- drawing -------------------------------------------------------------

// Which of the four arms from the cell's centre a box-drawing character
// has; heavy, double, dashed and rounded forms are drawn as light lines.
enum : uint8_t { ArmLeft = 1, ArmRight = 2, ArmUp = 4, ArmDown = 8 };
struct BoxRange {
    uint32_t from, to;
    uint8_t arms;
};
constexpr uint8_t Horizontal = ArmLeft | ArmRight, Vertical = ArmUp | ArmDown;
const BoxRange BoxRanges[] = {
    // Light, heavy and dashed lines.
    {0x2500, 0x2501, Horizontal}, {0x2502, 0x2503, Vertical}, {0x2504, 0x2505, Horizontal},
    {0x2506, 0x2507, Vertical}, {0x2508, 0x2509, Horizontal}, {0x250A, 0x250B, Vertical},
    // Corners, tees and crosses, light and heavy mixed.
    {0x250C, 0x250F, ArmRight | ArmDown}, {0x2510, 0x2513, ArmLeft | ArmDown},
    {0x2514, 0x2517, ArmRight | ArmUp}, {0x2518, 0x251B, ArmLeft | ArmUp},
    {0x251C, 0x2523, Vertical | ArmRight}, {0x2524, 0x252B, Vertical | ArmLeft},
    {0x252C, 0x2533, Horizontal | ArmDown}, {0x2534, 0x253B, Horizontal | ArmUp},
    {0x253C, 0x254B, Horizontal | Vertical}, {0x254C, 0x254D, Horizontal}, {0x254E, 0x254F, Vertical},
    // Double lines.
    {0x2550, 0x2550, Horizontal}, {0x2551, 0x2551, Vertical},
    {0x2552, 0x2554, ArmRight | ArmDown}, {0x2555, 0x2557, ArmLeft | ArmDown},
    {0x2558, 0x255A, ArmRight | ArmUp}, {0x255B, 0x255D, ArmLeft | ArmUp},
    {0x255E, 0x2560, Vertical | ArmRight}, {0x2561, 0x2563, Vertical | ArmLeft},
    {0x2564, 0x2566, Horizontal | ArmDown}, {0x2567, 0x2569, Horizontal | ArmUp},
    {0x256A, 0x256C, Horizontal | Vertical},
    // Rounded corners and half lines.
    {0x256D, 0x256D, ArmRight | ArmDown}, {0x256E, 0x256E, ArmLeft | ArmDown},
    {0x256F, 0x256F, ArmLeft | ArmUp}, {0x2570, 0x2570, ArmRight | ArmUp},
    {0x2574, 0x2574, ArmLeft}, {0x2575, 0x2575, ArmUp}, {0x2576, 0x2576, ArmRight}, {0x2577, 0x2577, ArmDown},
    {0x2578, 0x2578, ArmLeft}, {0x2579, 0x2579, ArmUp}, {0x257A, 0x257A, ArmRight}, {0x257B, 0x257B, ArmDown},
};

uint8_t BoxArms(uint32_t ch) {
    for (const BoxRange& r : BoxRanges)
        if (ch >= r.from && ch <= r.to) return r.arms;
    return 0;
}

void Line(plat::Dc* dc, int x0, int y0, int x1, int y1) {
    plat::moveTo(dc, x0, y0);
    plat::lineTo(dc, x1, y1);
}

void DrawBox(plat::Dc* dc, int x, int y, const VmLayout& l, uint8_t arms, plat::Color ink) {
    plat::Pen pen{plat::PenStyle::Solid, ink};
    plat::Pen* previous = plat::selectPen(dc, &pen);
    const int cx = x + l.cellWidth / 2, cy = y + l.lineHeight / 2;
    if (arms & ArmLeft) Line(dc, x, cy, cx + 1, cy);
    if (arms & ArmRight) Line(dc, cx, cy, x + l.cellWidth, cy);
    if (arms & ArmUp) Line(dc, cx, y, cx, cy + 1);
    if (arms & ArmDown) Line(dc, cx, cy, cx, y + l.lineHeight);
    plat::selectPen(dc, previous);
}

void DrawCell(plat::Dc* dc, plat::Font* font, const VmLayout& l, int row, int column, plat::Color ink,
              plat::Color paper) {
    const VmCell cell = VmViewCell(row, column);
    const bool inverse = ((cell.attrs & VmReverse) != 0) != VmCellSelected(row, column);
    const plat::Color fg = inverse ? paper : ink, bg = inverse ? ink : paper;
    const int x = l.left + column * l.cellWidth, y = l.top + row * l.lineHeight;
    const plat::Brush background{false, bg};
    plat::fillRect(dc, {x, y, x + l.cellWidth, y + l.lineHeight}, &background);
    if (const uint8_t arms = BoxArms(cell.ch)) {
        DrawBox(dc, x, y, l, arms, fg);
        return;
    }
    const uint32_t shown = plat::fontHasChar(font, cell.ch) ? cell.ch : '?';
    plat::setTextColor(dc, fg);
    plat::textOutChar(dc, x, y, shown);
    // Bold is the glyph struck twice, one pixel apart.
    if (cell.attrs & VmBold) plat::textOutChar(dc, x + 1, y, shown);
}

VTermKey LibraryKey(TermKey k) {
    static const VTermKey Keys[] = {
        VTERM_KEY_NONE, VTERM_KEY_UP,     VTERM_KEY_DOWN,     VTERM_KEY_LEFT, VTERM_KEY_RIGHT,
        VTERM_KEY_HOME, VTERM_KEY_END,    VTERM_KEY_PAGEUP,   VTERM_KEY_PAGEDOWN, VTERM_KEY_INS, VTERM_KEY_DEL,
    };
    if (k >= TermKey::F1) return VTermKey(VTERM_KEY_FUNCTION(int(k) - int(TermKey::F1) + 1));
    return Keys[int(k)];
}

}  // namespace

void VmInit() {
    if (vt) vterm_free(vt);
    vt = vterm_new(NUM_ROWS, NUM_COLUMNS);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, SendToHost, nullptr);
    screen = vterm_obtain_screen(vt);
    vterm_screen_set_callbacks(screen, &Callbacks, nullptr);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    cursorVisible = true;
    heldCount = 0;
    csi = Csi::Outside;
    strings = Strings::Outside;
    pendingCount = 0;
    scrollbackCount = 0;
    newest = -1;
    viewOffset = 0;
    VmClearSelection();
}

void VmProcess(const uint8_t* bytes, int16_t count) {
    if (!vt || count <= 0) return;
    if (pendingCount == 0) return FeedOutsideStrings(bytes, bytes + count);
    std::vector<uint8_t> joined(pending, pending + pendingCount);
    joined.insert(joined.end(), bytes, bytes + count);
    pendingCount = 0;
    FeedOutsideStrings(joined.data(), joined.data() + joined.size());
}

void VmRedraw(plat::Dc* dc, plat::Font* font, const VmLayout& layout) {
    plat::Font* previous = plat::selectFont(dc, font);
    const plat::Color ink = plat::textColor(dc), paper = plat::bkColor(dc);
    // Each cell's background is filled first, so glyphs go on transparent.
    const plat::BkMode mode = plat::setBkMode(dc, plat::BkMode::Transparent);
    for (int r = 0; r < NUM_ROWS; ++r)
        for (int c = 0; c < NUM_COLUMNS; ++c) DrawCell(dc, font, layout, r, c, ink, paper);
    plat::setTextColor(dc, ink);
    plat::setBkMode(dc, mode);
    VmDrawStatus(dc, layout);
    const VmCursor cursor = VmCursorPosition();
    if (cursor.visible)
        plat::setCaretPos(layout.left + cursor.column * layout.cellWidth, layout.top + cursor.row * layout.lineHeight);
    else
        plat::setCaretPos(OutOfSight, OutOfSight);
    plat::selectFont(dc, previous);
}

void VmChar(uint8_t code) {
    if (!vt) return;
    BackToLive();
    vterm_keyboard_unichar(vt, code, VTERM_MOD_NONE);
}

bool VmKey(uint16_t key, bool shift, bool ctrl) {
    const TermKey k = TermKeyOf(key);
    if (k == TermKey::None || !vt) return false;
    BackToLive();
    vterm_keyboard_key(vt, LibraryKey(k), VTermModifier((shift ? VTERM_MOD_SHIFT : 0) | (ctrl ? VTERM_MOD_CTRL : 0)));
    return true;
}

void VmPaste(const std::string& text) {
    if (!vt || text.empty()) return;
    BackToLive();
    const std::string typed = PastedKeystrokes(text);
    vterm_keyboard_start_paste(vt);
    SendToHost(typed.data(), typed.size(), nullptr);
    vterm_keyboard_end_paste(vt);
}

void VmScrollView(int lines) {
    viewOffset = std::clamp(viewOffset + lines, 0, scrollbackCount);
    VmClearSelection();
}

int VmViewOffset() { return viewOffset; }

int VmScrollbackCount() { return scrollbackCount; }

VmCell VmViewCell(int row, int column) {
    if (row < viewOffset) return ScrollbackLine(viewOffset - row, column);
    VTermScreenCell cell;
    if (!screen || !vterm_screen_get_cell(screen, VTermPos{row - viewOffset, column}, &cell)) return {' ', 0};
    return CellOf(cell);
}

VmCursor VmCursorPosition() {
    VTermPos pos{0, 0};
    if (vt) vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return {pos.row, pos.col, cursorVisible && viewOffset == 0};
}
