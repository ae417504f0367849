// The modern terminal on the desktop: libvterm parses the host's bytes onto
// its 24 x 80 screen and turns keys and the mouse into what an xterm sends;
// this module keeps the lines that scroll off the top and the view, follows
// what the library does not (see below), and draws the cells in the
// console's font, in xterm's colours.
#include "link/vtmodern.h"

#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "link/serial.h"
#include "link/vmglyph.h"
#include "link/vtemu.h"
#include "link/vtkeys.h"
#include "link/vtview.h"
#include "platform/window.h"

namespace {

constexpr int OutOfSight = -100;

VTerm* vt = nullptr;
VTermScreen* screen = nullptr;
bool cursorVisible = true;
int libraryMouse = VTERM_PROP_MOUSE_NONE;
// Reverse video of the whole screen (DECSCNM) swaps the default colours only,
// as in xterm; the library would reverse every cell, colours and all.
bool screenReversed = false;

// The scrollback: a ring of the lines pushed off the top, newest at `newest`.
VmCell scrollback[VM_SCROLLBACK_LINES][NUM_COLUMNS];
int scrollbackCount = 0;
int newest = -1;
int viewOffset = 0;

constexpr VmCell Blank{' ', 0, VmLine::Single, VmDefaultColor, VmDefaultColor};

// What the library of this version does not keep, followed here from the
// sequences themselves: the character sets and the shift that save cursor
// keeps for restore cursor; origin mode and the scrolling region's top,
// from which the position report counts under it; whether CSI s sets the
// side margins or saves the cursor; the X10 mouse mode.
struct Charsets {
    uint8_t g[4] = {'B', 'B', 'B', 'B'};  // the final bytes that designated G0 to G3
    uint8_t gl = 0;                       // the set shifted in; GR is no matter in UTF-8
};
Charsets charsets, savedCharsets;
bool originMode = false;
int marginTop = 0;
bool leftRightMargins = false;
bool x10Mouse = false;

void ResetFollowed() {
    charsets = savedCharsets = Charsets{};
    originMode = false;
    marginTop = 0;
    leftRightMargins = false;
    x10Mouse = false;
}

// The library gets only well-formed UTF-8: it shows a broken character for
// either half of one cut between two writes, and misplaces the cursor on a
// stray continuation byte. So the start of a character that a read cut off
// is kept for the next read, and every malformed byte becomes U+FFFD.
uint8_t held[4];
int heldCount = 0;

int Utf8Length(uint8_t lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }
bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }
// A byte that can begin a character of two bytes or more (0xC0 and 0xC1 only begin overlong forms).
bool IsLead(uint8_t b) { return b >= 0xC2 && b <= 0xF4; }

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
    if (!IsLead(*p)) return 0;
    const size_t n = size_t(Utf8Length(*p));
    if (size_t(end - p) < n) return 0;
    for (size_t i = 1; i < n; ++i)
        if (!IsContinuation(p[i])) return 0;
    // A C1 control written as a character: the library would move the cursor
    // back one column for it.
    if (p[0] == 0xC2 && p[1] < 0xA0) return 0;
    return n;
}

const uint8_t ShiftOut = 0x0E, ShiftIn = 0x0F;

// Eight bytes at a time while none has its top bit set or shifts (SO, SI).
const uint8_t* SkipAscii(const uint8_t* p, const uint8_t* end) {
    constexpr uint64_t Ones = 0x0101010101010101ull, Tops = 0x8080808080808080ull;
    while (end - p >= 8) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        const uint64_t shifts = (w & ~Ones) ^ (ShiftOut * Ones);  // a zero byte where SO or SI is
        if ((w | ((shifts - Ones) & ~shifts)) & Tops) break;
        p += 8;
    }
    return p;
}

void WriteWellFormed(const uint8_t* p, size_t n) {
    static const uint8_t ReplacementUtf8[] = {0xEF, 0xBF, 0xBD};
    const uint8_t* end = p + n;
    const uint8_t* run = p;
    while ((p = SkipAscii(p, end)) < end) {
        if (*p == ShiftOut || *p == ShiftIn) charsets.gl = *p == ShiftOut ? 1 : 0;
        if (const size_t len = CharacterLength(p, end)) {
            p += len;
            continue;
        }
        Write(run, size_t(p - run));
        Write(ReplacementUtf8, sizeof ReplacementUtf8);
        // A character cut short is one replacement, not one for each of its bytes.
        const uint8_t lead = *p++;
        for (int i = 1; IsLead(lead) && i < Utf8Length(lead) && p < end && IsContinuation(*p); ++i) ++p;
        run = p;
    }
    Write(run, size_t(end - run));
}

// How many bytes at the end of a read begin a character that is not complete.
size_t CutTail(const uint8_t* p, size_t n) {
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        const uint8_t b = p[n - back];
        if (IsContinuation(b)) continue;
        return IsLead(b) && Utf8Length(b) > int(back) ? back : 0;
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
bool IsIntermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// A control sequence as the library reads it after its bracket: a private
// leader, parameters (sub-parameters count as parameters here),
// intermediates and the final byte, with controls anywhere among them.
struct Sequence {
    uint8_t leader = 0, intermediate = 0, final = 0;  // final 0: cut off by ESC, CAN, SUB or a stray byte
    const uint8_t* params = nullptr;
    const uint8_t* last = nullptr;  // where the final byte is; the end of the read when it is still to come
    int count = 0;
    int values[MaxCsiArguments] = {};  // -1 for a missing parameter
    int value(int i, int missing) const { return i < count && values[i] >= 0 ? values[i] : missing; }
    bool plain() const { return leader == 0 && intermediate == 0; }
};

Sequence ReadSequence(const uint8_t* p, const uint8_t* end) {
    Sequence s;
    for (; p < end && IsControlWithin(*p); ++p) {}
    if (p < end && *p >= 0x3C && *p <= 0x3F) s.leader = *p++;
    s.params = p;
    int value = -1;
    auto store = [&s](int v) {
        if (s.count < MaxCsiArguments) s.values[s.count++] = v;
    };
    for (; p < end; ++p) {
        if (IsDigit(*p))
            value = std::min(std::max(value, 0) * 10 + (*p - '0'), 0xFFFF);
        else if (IsSeparator(*p)) {
            store(value);
            value = -1;
        } else if (IsIntermediate(*p))
            s.intermediate = *p;
        else if (!IsControlWithin(*p))
            break;
    }
    store(value);
    s.last = p;
    if (p < end && IsFinal(*p)) s.final = *p;
    return s;
}

// The control characters inside a sequence, acted on before it.
void FeedControlsWithin(const uint8_t* p, const uint8_t* end) {
    for (; p < end; ++p)
        if (IsControlWithin(*p) && *p != Del) Feed(p, 1);
}

// Keeps the rest of the read, an unfinished escape sequence, for the next
// one; one too long to be any kind is dropped.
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

void SendToHost(const char* bytes, size_t len, void*) {
    while (len > 0) {
        const int16_t n = int16_t(std::min<size_t>(len, 0x7FFF));
        SerialWrite(bytes, n);
        bytes += n;
        len -= size_t(n);
    }
}

void WriteText(const std::string& s) { Write(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

void Answer(const std::string& s) { SendToHost(s.data(), s.size(), nullptr); }

void SaveCharsets() { savedCharsets = charsets; }

// The library restores the cursor and the pen; the sets and the shift are designated and shifted again.
void RestoreCharsets() {
    charsets = savedCharsets;
    static const char Designators[] = "()*+";
    static const char* const Shifts[] = {"\x0f", "\x0e", "\x1bn", "\x1bo"};
    std::string again;
    for (int i = 0; i < 4; ++i) again += {char(Esc), Designators[i], char(charsets.g[i])};
    WriteText(again + Shifts[charsets.gl]);
}

// The scrolling region's top as the library takes DECSTBM: the bottom
// within the screen, and a region that ends above its top, none at all.
void FollowMargins(const Sequence& s) {
    const int top = std::max(s.value(0, 1), 1) - 1;
    const int bottom = std::min(s.value(1, NUM_ROWS), int(NUM_ROWS));
    marginTop = top < bottom ? top : 0;
}

// Column mode: the console stays 80 columns wide, but the screen is
// cleared, the margins reset and the cursor homed as a switch would.
void ColumnMode() {
    marginTop = 0;
    WriteText("\x1b[r\x1b[2J\x1b[H");
}

bool Followed(int mode) {
    switch (mode) {
    case 3:
    case 6:
    case 9:
    case 69:
    case 1000:
    case 1002:
    case 1003:
    case 1048:
    case 1049: return true;
    default: return false;
    }
}

void FollowModes(const Sequence& s, bool set) {
    for (int i = 0; i < s.count; ++i) {
        switch (s.values[i]) {
        case 3: ColumnMode(); break;
        case 6: originMode = set; break;
        case 69: leftRightMargins = set; break;
        case 9: x10Mouse = set; break;
        case 1000:
        case 1002:
        case 1003: x10Mouse = false; break;
        case 1048:
        case 1049: set ? SaveCharsets() : RestoreCharsets(); break;
        default: break;
        }
    }
    // X10 mode stands in for the library's own tracking, as each mouse mode replaces the last.
    if (x10Mouse && libraryMouse != VTERM_PROP_MOUSE_NONE) WriteText("\x1b[?1000l");
}

// The position report counts from the scrolling region's top in origin mode.
void ReportPosition(bool dec) {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    char report[32];
    std::snprintf(report, sizeof report, "\x1b[%s%d;%dR", dec ? "?" : "", pos.row - (originMode ? marginTop : 0) + 1,
                  pos.col + 1);
    Answer(report);
}

// A direct colour in the colon form with its colour space (38:2:id:r:g:b),
// which the library would take as 38:2:r:g:b, loses the id.
bool DropColourSpace(std::string& token) {
    if (token.rfind("38:2:", 0) != 0 && token.rfind("48:2:", 0) != 0) return false;
    if (std::count(token.begin(), token.end(), ':') != 5) return false;
    token.erase(5, token.find(':', 5) + 1 - 5);
    return true;
}

// Concealed text rides on the library's font attribute, which nothing else
// shows: SGR 8 and 28 become its first alternative and primary font, and
// the host's own choices of font (SGR 10 to 19), which xterm ignores, are
// dropped. Colour parameters (38 and 48 with 5;n or 2;r;g;b) pass as they
// are, a colour space's id dropped. Returns false when nothing needed changing.
constexpr int ConcealFont = 1;

// Whether a rendition may need rewriting: one with a parameter of those
// above (or a colour's argument that looks like one), or sub-parameters.
bool MayRewrite(const Sequence& s) {
    for (int i = 0; i < s.count; ++i)
        if (s.values[i] == 8 || (s.values[i] >= 10 && s.values[i] <= 19) || s.values[i] == 28) return true;
    return std::memchr(s.params, ':', size_t(s.last - s.params)) != nullptr;
}

bool RewriteRendition(const uint8_t* p, const uint8_t* end, std::string& out) {
    std::vector<std::string> kept;
    bool changed = false;
    bool colourKind = false;  // the next parameter says how a colour follows: 5;n or 2;r;g;b
    int colourArgs = 0;       // the colour's parameters still to come
    std::string token;
    auto take = [&] {
        const bool number = !token.empty() && token.find(':') == std::string::npos;
        const int v = number ? std::min(std::atoi(token.c_str()), 0xFFFF) : -1;
        if (colourKind) {
            colourKind = false;
            colourArgs = v == 5 ? 1 : v == 2 ? 3 : 0;
            kept.push_back(token);
        } else if (colourArgs > 0) {
            --colourArgs;
            kept.push_back(token);
        } else if (DropColourSpace(token)) {
            kept.push_back(token);
            changed = true;
        } else if (v == 8 || v == 28) {
            kept.push_back(v == 8 ? "11" : "10");
            changed = true;
        } else if (v >= 10 && v <= 19) {
            changed = true;
        } else {
            colourKind = v == 38 || v == 48;
            kept.push_back(token);
        }
        token.clear();
    };
    for (; p < end; ++p) {
        if (*p == ';')
            take();
        else if (!IsControlWithin(*p))
            token += char(*p);
    }
    take();
    if (!changed) return false;
    out.clear();
    if (kept.empty()) return true;  // nothing left: no sequence at all, which would be SGR 0
    out = "\x1b[";
    for (size_t i = 0; i < kept.size(); ++i) out += (i ? ";" : "") + kept[i];
    out += 'm';
    return true;
}

// Feeds the bytes up to a sequence and the sequence itself.
void AfterFed(const uint8_t* p, const uint8_t* last) { Feed(p, size_t(last + 1 - p)); }

// The library sets or resets only the first mode of a list: it gets them one by one.
void SetModes(const uint8_t* p, const uint8_t* esc, const Sequence& s) {
    if (s.count < 2) {
        AfterFed(p, s.last);
        return;
    }
    FeedUpToSwallowedEsc(p, esc, s.last);
    const std::string leader = s.leader ? std::string(1, char(s.leader)) : "";
    for (int i = 0; i < s.count; ++i)
        if (s.values[i] >= 0) WriteText("\x1b[" + leader + std::to_string(s.values[i]) + char(s.final));
}

// A reset leaves the library's mouse reports on: they go off as xterm's do.
void Reset() {
    ResetFollowed();
    WriteText("\x1b[?1000l\x1b[?1005l\x1b[?1006l\x1b[?1015l");
}

// How the wrapper takes a complete control sequence: as the library does,
// then what it follows; in place of the library; or left to it (null).

const uint8_t* TakeControlSequence(const uint8_t* p, const uint8_t* esc, const Sequence& s) {
    const uint8_t* after = s.last + 1;
    if (s.plain()) {
        switch (s.final) {
        case 'b':
            FeedUpToSwallowedEsc(p, esc, s.last);
            RepeatPrevious(std::clamp(s.value(0, 1), 1, int(NUM_COLUMNS)));
            return after;
        case 'm': {
            std::string rewritten;
            if (!MayRewrite(s) || !RewriteRendition(s.params, s.last, rewritten)) return nullptr;
            FeedUpToSwallowedEsc(p, esc, s.last);
            WriteText(rewritten);
            return after;
        }
        // What is followed of these is wanted only when a later sequence is
        // taken, after the bytes before it went to the library: the bytes
        // go on with the rest.
        case 'r':
            FollowMargins(s);
            return nullptr;
        // Save and restore cursor in this form are the library's ESC 7 and ESC 8.
        case 's':
            if (s.value(0, -1) >= 0 || leftRightMargins) return nullptr;  // then it sets the side margins
            FeedUpToSwallowedEsc(p, esc, s.last);
            WriteText("\x1b" "7");
            SaveCharsets();
            return after;
        case 'u':
            FeedUpToSwallowedEsc(p, esc, s.last);
            WriteText("\x1b" "8");
            RestoreCharsets();
            return after;
        case 'h':
        case 'l':
            if (s.count < 2) return nullptr;
            SetModes(p, esc, s);
            return after;
        case 'n':
            if (s.value(0, 0) != 6) return nullptr;
            FeedUpToSwallowedEsc(p, esc, s.last);
            ReportPosition(false);
            return after;
        // The terminal's parameters, as xterm reports them: no parity, 8 bits, 38400 baud.
        case 'x':
            if (s.value(0, 0) > 1) return nullptr;
            FeedUpToSwallowedEsc(p, esc, s.last);
            Answer(s.value(0, 0) == 0 ? "\x1b[2;1;1;128;128;1;0x" : "\x1b[3;1;1;128;128;1;0x");
            return after;
        default: return nullptr;
        }
    }
    if (s.leader == '?' && s.intermediate == 0 && (s.final == 'h' || s.final == 'l')) {
        if (s.count < 2 && !Followed(s.value(0, 0))) return nullptr;
        SetModes(p, esc, s);
        FollowModes(s, s.final == 'h');
        return after;
    }
    if (s.leader == '?' && s.intermediate == 0 && s.final == 'n' && s.value(0, 0) == 6) {
        FeedUpToSwallowedEsc(p, esc, s.last);
        ReportPosition(true);
        return after;
    }
    // Tertiary device attributes: the unit's id, all zeros as xterm gives it.
    if (s.leader == '=' && s.intermediate == 0 && s.final == 'c' && s.value(0, 0) == 0) {
        FeedUpToSwallowedEsc(p, esc, s.last);
        Answer("\x1bP!|00000000\x1b\\");
        return after;
    }
    return nullptr;
}

// The escape sequences that change what is followed here: save and restore
// cursor, reset, the designations of G0 to G3 and the shifts to G2 and G3.
const uint8_t* TakeEscapeSequence(const uint8_t* p, const uint8_t* esc, const uint8_t* kind) {
    static const char Designators[] = "()*+";
    const uint8_t* in = std::find_if(esc + 1, kind, IsIntermediate);
    const bool noIntermediate = in == kind;
    const char* designator = !noIntermediate ? std::strchr(Designators, *in) : nullptr;
    if (noIntermediate && (*kind == '7' || *kind == '8' || *kind == 'c' || *kind == 'n' || *kind == 'o')) {
        AfterFed(p, kind);
        switch (*kind) {
        case '7': SaveCharsets(); break;
        case '8': RestoreCharsets(); break;
        case 'c': Reset(); break;
        default: charsets.gl = *kind == 'n' ? 2 : 3; break;
        }
        return kind + 1;
    }
    // Fed with the rest: only the shifts in the bytes before it wait for their feeding.
    if (designator && std::find_if(in + 1, kind, IsIntermediate) == kind && *kind >= 0x30)
        charsets.g[designator - Designators] = *kind;
    return nullptr;
}

// Feeds the bytes up to a string's start and returns where the string's text begins.
const uint8_t* FeedUpToString(const uint8_t* p, const uint8_t* end) {
    for (const uint8_t* esc = FindEsc(p, end); esc; esc = FindEsc(esc + 1, end)) {
        // The byte that tells the sequence's kind.
        const uint8_t* kind = std::find_if_not(esc + 1, end, IsPassedOverAfterEsc);
        const bool control = kind < end && *kind == '[';
        const Sequence s = control ? ReadSequence(kind + 1, end) : Sequence{};
        if (kind == end || (control && s.last == end)) {
            Feed(p, size_t(esc - p));
            return Pend(esc, end);
        }
        if (StartsString(*kind)) {
            FeedUpToSwallowedEsc(p, esc, kind);
            strings = Strings::Inside;
            return kind + 1;
        }
        if (const uint8_t* after = control ? TakeControlSequence(p, esc, s) : TakeEscapeSequence(p, esc, kind)) {
            p = after;
            esc = after - 1;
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

// xterm's colours: its sixteen, the 6 x 6 x 6 cube and the 24 greys.
const uint32_t Ansi[16] = {0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
                           0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

uint32_t Indexed(int i) {
    if (i < 16) return Ansi[i];
    if (i >= 232) return uint32_t(8 + 10 * (i - 232)) * 0x010101u;
    auto level = [](int n) { return uint32_t(n ? 55 + 40 * n : 0); };
    i -= 16;
    return level(i / 36) << 16 | level(i / 6 % 6) << 8 | level(i % 6);
}

// Bold brightens the eight basic colours, as xterm does by default.
uint32_t ColourOf(const VTermColor& c, bool bold) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return VmDefaultColor;
    if (VTERM_COLOR_IS_INDEXED(&c)) return Indexed(bold && c.indexed.idx < 8 ? c.indexed.idx + 8 : c.indexed.idx);
    return uint32_t(c.rgb.red) << 16 | uint32_t(c.rgb.green) << 8 | c.rgb.blue;
}

VmLine LineOf(const VTermScreenCellAttrs& a) {
    if (!a.dwl) return VmLine::Single;
    return a.dhl == 1 ? VmLine::TopHalf : a.dhl == 2 ? VmLine::BottomHalf : VmLine::DoubleWidth;
}

VmCell CellOf(const VTermScreenCell& c) {
    // A wide character's second half and an empty cell both show as blank;
    // the library decodes overlong forms past Unicode's last character.
    const uint32_t ch = c.chars[0] == 0 || c.chars[0] == 0xFFFFFFFFu ? ' '
                        : c.chars[0] > 0x10FFFF                     ? Replacement
                                                                    : c.chars[0];
    const VTermScreenCellAttrs& a = c.attrs;
    const uint8_t attrs = uint8_t((a.bold ? VmBold : 0) | (a.reverse ? VmReverse : 0) |
                                  (a.underline ? VmUnderline : 0) | (a.blink ? VmBlink : 0) |
                                  (a.font == ConcealFont ? VmConceal : 0));
    return {ch, attrs, LineOf(a), ColourOf(c.fg, a.bold), ColourOf(c.bg, false)};
}

int PushLine(int cols, const VTermScreenCell* cells, void*) {
    newest = (newest + 1) % VM_SCROLLBACK_LINES;
    scrollbackCount = std::min(scrollbackCount + 1, VM_SCROLLBACK_LINES);
    VmCell* line = scrollback[newest];
    for (int c = 0; c < NUM_COLUMNS; ++c) line[c] = c < cols ? CellOf(cells[c]) : Blank;
    // A view into the scrollback stays on the same lines while new ones arrive.
    if (viewOffset > 0) viewOffset = std::min(viewOffset + 1, scrollbackCount);
    return 1;
}

int SetProperty(VTermProp prop, VTermValue* value, void*) {
    if (prop == VTERM_PROP_CURSORVISIBLE) cursorVisible = value->boolean;
    if (prop == VTERM_PROP_MOUSE) libraryMouse = value->number;
    if (prop == VTERM_PROP_REVERSE) screenReversed = value->boolean;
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

const VmCell& ScrollbackLine(int back, int column) {
    const int slot = ((newest - (back - 1)) % VM_SCROLLBACK_LINES + VM_SCROLLBACK_LINES) % VM_SCROLLBACK_LINES;
    return scrollback[slot][column];
}

void BackToLive() {
    viewOffset = 0;
    VmClearSelection();
}

// --- drawing -------------------------------------------------------------

// xterm's text blink: 600 ms shown, 300 ms hidden, turned by the console's timer.
bool blinkShown = true;
bool drewBlinking = false;

// What the redraw draws with: the console's colours for the defaults, the
// font's baseline for the underline, and a cell-sized scratch picture for the lines drawn larger.
struct Pens {
    plat::Font* font;
    plat::Color ink, paper;
    int underlineY;
    plat::Dc* scratch;
};

plat::Color Resolved(uint32_t colour, plat::Color fallback) { return colour == VmDefaultColor ? fallback : colour; }

// One cell of the view drawn into the rectangle r of one cell's size.
void DrawCellAt(plat::Dc* dc, const Pens& pens, const plat::Rect& r, const VmCell& cell, bool selected) {
    const plat::Color fg = Resolved(cell.fg, pens.ink), bg = Resolved(cell.bg, pens.paper);
    const bool inverse = ((cell.attrs & VmReverse) != 0) != selected;
    const plat::Brush background{false, inverse ? fg : bg};
    plat::fillRect(dc, r, &background);
    if (cell.attrs & VmBlink) drewBlinking = true;
    if ((cell.attrs & VmConceal) || ((cell.attrs & VmBlink) && !blinkShown)) return;
    const plat::Color ink = inverse ? bg : fg;
    if (cell.attrs & VmUnderline) {
        const plat::Brush line{false, ink};
        plat::fillRect(dc, {r.left, r.top + pens.underlineY, r.right, r.top + pens.underlineY + 1}, &line);
    }
    if (VmDrawShape(dc, r, cell.ch, ink, pens.font)) return;
    const uint32_t standIn = plat::fontHasChar(pens.font, cell.ch) ? cell.ch : VmStandIn(cell.ch, pens.font);
    const uint32_t shown = standIn ? standIn : '?';
    plat::setTextColor(dc, ink);
    plat::textOutChar(dc, r.left, r.top, shown);
    // Bold is the glyph struck twice, one pixel apart.
    if (cell.attrs & VmBold) plat::textOutChar(dc, r.left + 1, r.top, shown);
}

// A cell of a double-width or double-height line: drawn at its own size in
// the scratch picture, then each pixel twice as wide (and tall, showing the
// line's half) at its place.
void DrawLargeCell(plat::Dc* dc, const Pens& pens, const VmLayout& l, int row, int column, const VmCell& cell,
                   bool selected) {
    DrawCellAt(pens.scratch, pens, {0, 0, l.cellWidth, l.lineHeight}, cell, selected);
    const plat::Surface& small = *plat::dcSurface(pens.scratch);
    const int x0 = l.left + 2 * column * l.cellWidth, y0 = l.top + row * l.lineHeight;
    const int tall = cell.line == VmLine::DoubleWidth ? 1 : 2;
    const int from = cell.line == VmLine::BottomHalf ? l.lineHeight : 0;
    for (int y = 0; y < l.lineHeight; ++y)
        for (int x = 0; x < 2 * l.cellWidth; ++x)
            plat::setPixel(dc, x0 + x, y0 + y, small.at(x / 2, (from + y) / tall));
}

void DrawRow(plat::Dc* dc, const Pens& pens, const VmLayout& l, int row) {
    if (VmViewCell(row, 0).line == VmLine::Single) {
        for (int c = 0; c < NUM_COLUMNS; ++c) {
            const int x = l.left + c * l.cellWidth, y = l.top + row * l.lineHeight;
            DrawCellAt(dc, pens, {x, y, x + l.cellWidth, y + l.lineHeight}, VmViewCell(row, c),
                       VmCellSelected(row, c));
        }
        return;
    }
    for (int c = 0; c < NUM_COLUMNS / 2; ++c)
        DrawLargeCell(dc, pens, l, row, c, VmViewCell(row, c), VmCellSelected(row, c));
}

VTermKey LibraryKey(TermKey k) {
    static const VTermKey Keys[] = {
        VTERM_KEY_NONE, VTERM_KEY_UP,     VTERM_KEY_DOWN,     VTERM_KEY_LEFT, VTERM_KEY_RIGHT,
        VTERM_KEY_HOME, VTERM_KEY_END,    VTERM_KEY_PAGEUP,   VTERM_KEY_PAGEDOWN, VTERM_KEY_INS, VTERM_KEY_DEL,
    };
    if (k >= TermKey::F1) return VTermKey(VTERM_KEY_FUNCTION(int(k) - int(TermKey::F1) + 1));
    return Keys[int(k)];
}

bool AnyLargeRow() {
    for (int r = 0; r < NUM_ROWS; ++r)
        if (VmViewCell(r, 0).line != VmLine::Single) return true;
    return false;
}

// The scratch picture for the larger lines, in the font and mode of the console's context.
plat::Dc* CreateScratch(plat::Dc* like, plat::Font* font, const VmLayout& l, plat::Bitmap*& bitmap) {
    plat::Dc* scratch = plat::createMemoryDc(like);
    bitmap = plat::createCompatibleBitmap(like, l.cellWidth, l.lineHeight);
    plat::selectBitmap(scratch, bitmap);
    plat::selectFont(scratch, font);
    plat::setBkMode(scratch, plat::BkMode::Transparent);
    return scratch;
}

void PlaceCaret(const VmLayout& l) {
    const VmCursor cursor = VmCursorPosition();
    if (!cursor.visible) return plat::setCaretPos(OutOfSight, OutOfSight);
    const int width = VmViewCell(cursor.row, 0).line == VmLine::Single ? 1 : 2;
    plat::setCaretPos(l.left + cursor.column * width * l.cellWidth, l.top + cursor.row * l.lineHeight);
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
    libraryMouse = VTERM_PROP_MOUSE_NONE;
    screenReversed = false;
    ResetFollowed();
    blinkShown = true;
    drewBlinking = false;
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
    const plat::TextMetrics tm = plat::textMetrics(dc);
    const plat::Color ink = plat::textColor(dc), paper = plat::bkColor(dc);
    Pens pens{font, screenReversed ? paper : ink, screenReversed ? ink : paper,
              std::min(tm.ascent + 1, layout.lineHeight - 1), nullptr};
    plat::Bitmap* scratchBitmap = nullptr;
    if (AnyLargeRow()) pens.scratch = CreateScratch(dc, font, layout, scratchBitmap);
    // Each cell's background is filled first, so glyphs go on transparent.
    const plat::BkMode mode = plat::setBkMode(dc, plat::BkMode::Transparent);
    drewBlinking = false;
    for (int r = 0; r < NUM_ROWS; ++r) DrawRow(dc, pens, layout, r);
    if (pens.scratch) {
        plat::deleteDc(pens.scratch);
        plat::deleteBitmap(scratchBitmap);
    }
    plat::setTextColor(dc, ink);
    plat::setBkMode(dc, mode);
    VmDrawStatus(dc, layout);
    PlaceCaret(layout);
    plat::selectFont(dc, previous);
}

void VmSetBlinkPhase(bool on) { blinkShown = on; }

bool VmDrewBlinkingText() { return drewBlinking; }

void VmChar(uint8_t code) {
    if (!vt) return;
    BackToLive();
    // Return as the Enter key: CR LF in newline mode.
    if (code == '\r')
        vterm_keyboard_key(vt, VTERM_KEY_ENTER, VTERM_MOD_NONE);
    else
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

bool VmHostWantsMouse() { return vt && (x10Mouse || libraryMouse != VTERM_PROP_MOUSE_NONE); }

void VmMouseMove(int row, int column, bool ctrl) {
    if (!vt || libraryMouse == VTERM_PROP_MOUSE_NONE) return;
    vterm_mouse_move(vt, std::clamp(row, 0, NUM_ROWS - 1), std::clamp(column, 0, NUM_COLUMNS - 1),
                     ctrl ? VTERM_MOD_CTRL : VTERM_MOD_NONE);
}

// X10 mode reports presses only, without modifiers.
void VmMouseButton(VmButton button, bool pressed, int row, int column, bool ctrl) {
    if (!VmHostWantsMouse()) return;
    row = std::clamp(row, 0, NUM_ROWS - 1);
    column = std::clamp(column, 0, NUM_COLUMNS - 1);
    if (x10Mouse) {
        if (!pressed) return;
        static const uint8_t Codes[] = {0, 1, 2, 64, 65};
        const char report[] = {char(Esc), '[', 'M', char(32 + Codes[int(button)]), char(33 + column), char(33 + row)};
        return Answer(std::string(report, sizeof report));
    }
    VmMouseMove(row, column, ctrl);
    vterm_mouse_button(vt, int(button) + 1, pressed, ctrl ? VTERM_MOD_CTRL : VTERM_MOD_NONE);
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
    if (!screen || !vterm_screen_get_cell(screen, VTermPos{row - viewOffset, column}, &cell)) return Blank;
    if (screenReversed) cell.attrs.reverse = !cell.attrs.reverse;
    return CellOf(cell);
}

VmCursor VmCursorPosition() {
    VTermPos pos{0, 0};
    if (vt) vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return {pos.row, pos.col, cursorVisible && viewOffset == 0};
}
