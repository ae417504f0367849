// Key types, the game keys and mouse buttons of the two views, and the input
// line with its message, declaration and rate prompts.
#include "input/input.h"

#include <cstdio>
#include <cstring>

#include "gfx/color.h"
#include "gfx/font.h"
#include "protocol/data.h"
#include "protocol/send.h"
#include "settings/options.h"
#include "shell/quillbex.h"
#include "shell/state.h"
#include "text/mess.h"
#include "views/tactical.h"

// Indexed by a key after options.keyMap has been applied: 0 is ignored, 1 is sent alone, 2 is sent
// with the mouse position. GameKey rejects values of 128 and up before it looks here.
uint8_t KeyType[128];

namespace {

enum : int16_t { PROMPT_RELAY_RATE = 0, PROMPT_SCREEN_RATE = 1, PROMPT_MESSAGE = 2, PROMPT_WAR = 3, PROMPT_PEACE = 4 };

constexpr int16_t MaxPrompt = 33;  // "Set Screen Update Rate To (1-9): "
constexpr int16_t MaxTyped = 80;

// 0 while the line is idle, when the next character picks a prompt; 1 while a prompt is open and
// characters edit it.
int16_t inputMode;
int16_t promptKind;
uint8_t addressKey;
// The prompt text with the typed characters right behind it. The first typed character overwrites
// the prompt's terminator, so the line is unterminated during editing until ActOnReturn closes it.
// The size fits the longest case: 33 + 80 characters and the terminator at index 113.
char inputLine[MaxPrompt + MaxTyped + 1];
int16_t promptLength;
int16_t typedLength;
// How many characters of inputLine are drawn. Closing a prompt sets it to 0, which brings the hint
// back although the old text stays in the buffer.
int16_t shownLength;
char shipPrompt[16];
int16_t inputBrush;
int16_t inputCharWidth;  // taken at the first draw
plat::Rect inputRect;
bool inputHeld;

// Shown faintly while the line is empty, so that it reads as an input.
const char kEmptyHint[] = "Click here to talk: A all, T team, 0-9 a-j a slot, F R K O a race; w war, p peace";

struct PromptDef {
    char key;
    const char* text;
    int16_t kind;
};

// Matching is case-sensitive: 'T' addresses the team while 't' is an address of its own. For
// message prompts the key doubles as the address given to SendMsg. The letters a to j cannot be
// used here, because OpenPrompt takes them as ship slots first.
const PromptDef kPrompts[] = {
    {'A', "To All: ", PROMPT_MESSAGE},
    {'F', "To Federation: ", PROMPT_MESSAGE},
    {'G', "To God: ", PROMPT_MESSAGE},
    {'K', "To Klingons: ", PROMPT_MESSAGE},
    {'O', "To Orions: ", PROMPT_MESSAGE},
    {'R', "To Romulans: ", PROMPT_MESSAGE},
    {'S', "To Yourself: ", PROMPT_MESSAGE},
    {'T', "To Team: ", PROMPT_MESSAGE},
    {'t', "Set 't' To: ", PROMPT_MESSAGE},
    {'n', "Set ELX Rate To (1-5): ", PROMPT_RELAY_RATE},
    {'s', "Set Screen Update Rate To (1-9): ", PROMPT_SCREEN_RATE},
    {'w', "Declare War On (F,R,K,O): ", PROMPT_WAR},
    {'p', "Declare Peace On (F,R,K,O): ", PROMPT_PEACE},
};

bool IsShipKey(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'j'); }

// Terminated only once ActOnReturn has run, so its readers are called from there.
const char* TypedText() { return inputLine + promptLength; }

const PromptDef* FindPrompt(char c) {
    for (const PromptDef& def : kPrompts)
        if (def.key == c) return &def;
    return nullptr;
}

// A key that opens no prompt leaves the line idle and empty.
void OpenPrompt(char c) {
    // The default suits a ship key, whose branch fills shipPrompt; the table branch replaces both
    // values.
    const char* text = shipPrompt;
    int16_t kind = PROMPT_MESSAGE;
    if (IsShipKey(c)) {
        std::snprintf(shipPrompt, sizeof shipPrompt, "To Ship #%c: ", c);
    } else if (const PromptDef* def = FindPrompt(c)) {
        text = def->text;
        kind = def->kind;
    } else {
        return;
    }
    // Declarations first ask the relay for the current war and peace state.
    if (kind == PROMPT_WAR || kind == PROMPT_PEACE) SendMsg('w', "");
    // Reached only with a valid key, so an unknown one leaves the mode and buffer as they were.
    inputMode = 1;
    promptKind = kind;
    addressKey = uint8_t(c);
    std::strcpy(inputLine, text);
    promptLength = shownLength = int16_t(std::strlen(text));
    typedLength = 0;
}

// 'S' and 'T' are local shorthands, replaced by the player's own ship letter and race letter;
// other keys go out as the address unchanged.
void SendTypedMessage() {
    uint8_t address = addressKey;
    if (address == 'S') address = uint8_t(ShipIdLetter(me.slot));
    if (address == 'T') address = uint8_t(OwnRaceLetter());
    SendMsg(address, TypedText());
}

// The digit typed first, when it lies in 1..max; 0 otherwise.
int16_t TypedRate(int16_t max) {
    // Only the first character counts: with max 5, "3" and "34" both give 3, while "7" gives 0. An
    // empty entry reads the terminator, which comes out negative and so also gives 0.
    int16_t value = int16_t(TypedText()[0] - '0');
    return value >= 1 && value <= max ? value : 0;
}

// A rejected entry changes nothing, but the message is still printed and then reports the rate
// already in force.
void SetRelayRate() {
    if (int16_t rate = TypedRate(5)) {
        options.elxUpdateRate = rate;
        ChangeElxRate();
    }
    PrintMessage("%s ELX update rate is now %d update/second", "Quillbex ->", options.elxUpdateRate);
}

void SetScreenRate() {
    if (int16_t rate = TypedRate(9)) {
        options.screenUpdateRate = rate;
        SetTacticalUpdateRate(rate);
    }
    PrintMessage("%sScreen update rate is now: %d update/second", " Quillbex -> ", options.screenUpdateRate);
}

// The terminator has to be written before the switch, since the handlers read the typed text as a
// string. typedLength is left alone because DeclareWarAndPeace loops over it; the next OpenPrompt
// resets it.
void ActOnReturn() {
    inputMode = 0;
    inputHeld = false;
    inputLine[promptLength + typedLength] = '\0';
    switch (promptKind) {
        case PROMPT_MESSAGE: SendTypedMessage(); break;
        case PROMPT_RELAY_RATE: SetRelayRate(); break;
        case PROMPT_SCREEN_RATE: SetScreenRate(); break;
        case PROMPT_WAR: DeclareWarAndPeace(0); break;
        case PROMPT_PEACE: DeclareWarAndPeace(1); break;
    }
    shownLength = 0;
}

void EditPrompt(char c) {
    switch (c) {
        case 8:
            // The prompt itself cannot be erased: backspace stops at the first typed character.
            if (typedLength < 1) return;
            --typedLength;
            inputLine[promptLength + typedLength] = ' ';
            shownLength = int16_t(promptLength + typedLength);
            return;
        case 27:
            inputMode = 0;
            inputHeld = false;
            shownLength = 0;
            return;
        case 13: ActOnReturn(); return;
        default:
            // Refusing the 81st character keeps a place for the terminator that Return writes.
            if (typedLength >= MaxTyped) {
                plat::messageBeep();
                return;
            }
            inputLine[promptLength + typedLength++] = c;
            shownLength = int16_t(promptLength + typedLength);
    }
}

void CreateInput(plat::Wnd* wnd) {
    // Taken once at creation and used for each background fill; it is not updated here if the
    // window changes size.
    inputRect = plat::clientRect(wnd);
    inputMode = 0;
    shownLength = 0;
    inputBrush = RED;
}

// The caret exists only while the window has the focus. It starts out of sight and DrawInput moves
// it to the end of the text. The background tells the state: blue with the focus, black after
// losing it, and red from creation until the first focus change.
void FocusInput(plat::Wnd* wnd, bool gained) {
    if (gained) {
        plat::createCaret(wnd, nullptr, 5, 9);
        plat::setCaretPos(-100, -100);
        plat::showCaret(wnd);
        inputBrush = BLUE;
    } else {
        plat::hideCaret(wnd);
        plat::destroyCaret();
        inputBrush = BLACK;
        inputHeld = false;
    }
    plat::invalidate(wnd, nullptr, true);
}

void PaintInput(plat::Wnd* wnd) {
    plat::PaintInfo ps;
    plat::Dc* dc = plat::beginPaint(wnd, &ps);
    plat::fillRect(dc, inputRect, BrushTable[inputBrush]);
    DrawInput(dc);
    plat::endPaint(wnd, &ps);
}

}  // namespace

void InitDefaultKeyType() {
    // Keys in neither list stay 0 and are dropped by GameKey; 'h' is among them because GameKey
    // handles it before looking at the type.
    std::memset(KeyType, 0, sizeof KeyType);
    for (const char* k = "0123456789)!@#%[]*=abcdeorsuxzCDEPQR"; *k; ++k) KeyType[uint8_t(*k)] = 1;
    for (const char* k = "fiklptyIT"; *k; ++k) KeyType[uint8_t(*k)] = 2;
}

// Translates a pressed key through the player's key map, then sends it by its KeyType. The refit
// key takes two presses: 'r' is sent and raises RefitFlag, and the following key is read as a ship
// class instead of a command.
void GameKey(int16_t window, uint8_t ch, int16_t mouseX, int16_t mouseY) {
    if (RefitFlag == 1) {
        // After the refit key the next key picks the new class, unmapped.
        if (ch != 0 && std::strchr("asdbogc", ch)) SendKey(window, ch);
        // Any key ends the refit choice, even one that names no class and sends nothing.
        RefitFlag = 0;
        return;
    }
    if (ch >= 128) return;
    uint8_t k = options.keyMap[ch];
    // The map's result is checked as well as its index, since it indexes KeyType next.
    if (k >= 128) return;
    if (k == 'h') {
        ToggleMessHelpMode();
        return;
    }
    // No return here: 'r' is of type 1, so it is also sent below.
    if (k == 'r') RefitFlag = 1;
    if (KeyType[k] == 1) SendKey(window, k);
    if (KeyType[k] == 2) SendKeyXY(window, k, mouseX, mouseY);
}

// Buttons send fixed keys and bypass both the key map and KeyType. For the left button the torpedo
// modifier is tested first, so it wins when both modifiers match; with neither held the result is
// 't' as well.
void GameButton(int16_t window, uint16_t msg, uint16_t keyState, int16_t x, int16_t y) {
    uint8_t key;
    switch (msg) {
        case plat::MsgLButtonDown:
            key = (keyState & options.torpClickKey) ? 't' : (keyState & options.phaserClickKey) ? 'p' : 't';
            break;
        case plat::MsgRButtonDown: key = 'k'; break;
        case plat::MsgMButtonDown: key = 'p'; break;
        default: return;
    }
    SendKeyXY(window, key, x, y);
}

void ProcessInput(char c) {
    if (inputMode == 0) {
        OpenPrompt(c);
        return;
    }
    EditPrompt(c);
}

void DrawInput(plat::Dc* dc) {
    plat::Font* old = plat::selectFont(dc, hfnt6x10);
    // Measured after the font is selected, as the metrics are those of the current font. The caret
    // position relies on this width for each character: at width 6, ten shown characters put it at
    // x = 60.
    if (inputCharWidth == 0) inputCharWidth = int16_t(plat::textMetrics(dc).aveCharWidth);
    plat::setTextColor(dc, ColorTable[WHITE]);
    plat::setBkColor(dc, ColorTable[BLACK]);
    plat::textOut(dc, 0, 0, inputLine, shownLength);
    if (shownLength == 0) {
        // Transparent so that the hint lies on the focus colour; it starts one character in,
        // leaving column 0 to the caret. The old mode is put back for the caller's drawing.
        plat::BkMode mode = plat::setBkMode(dc, plat::BkMode::Transparent);
        plat::setTextColor(dc, ColorTable[LIGHT_GREY]);
        plat::textOut(dc, inputCharWidth, 0, kEmptyHint, int(sizeof kEmptyHint - 1));
        plat::setBkMode(dc, mode);
    }
    // The caret is the focus owner's: leave it alone while another window has it.
    if (plat::focusWindow() == hWndInput) plat::setCaretPos(shownLength * inputCharWidth, 0);
    plat::selectFont(dc, old);
}

int32_t INPUTWNDPROC(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    switch (msg) {
        case plat::MsgCreate: CreateInput(wnd); return 0;
        case plat::MsgSetFocus: FocusInput(wnd, true); return 0;
        case plat::MsgKillFocus: FocusInput(wnd, false); return 0;
        case plat::MsgPaint: PaintInput(wnd); return 0;
        case plat::MsgChar:
            ProcessInput(char(wParam));
            plat::invalidate(wnd, nullptr, false);
            return 0;
        case plat::MsgLButtonDown: ClickInputLine(); return 0;
        default: return plat::defWindowProc(wnd, msg, wParam, lParam);
    }
}

void ClickInputLine() {
    plat::setFocus(hWndInput);
    // Held only if the focus really arrived, so a refused request does not block the views.
    inputHeld = plat::focusWindow() == hWndInput;
}

bool InputHoldsFocus() { return inputHeld; }

void ReleaseInputFocus() { inputHeld = false; }

// Outside play the rate is only kept in the options and nothing is sent.
void ChangeElxRate() {
    if (GetState() == ST_PLAY) SendSetUpdate(options.elxUpdateRate);
}

// Builds the declaration from the race letters typed, in either case, skipping everything else.
// Peace puts '/' before each letter and a '0' closes the list: "F, k" becomes "fk0" for war and
// "/f/k0" for peace.
void DeclareWarAndPeace(int16_t peace) {
    // Two characters for each typed one at most, then '0' and the terminator.
    char result[2 * MaxTyped + 2];
    int16_t n = 0;
    const char* typed = TypedText();
    for (int16_t i = 0; i < typedLength; ++i) {
        char race = char(typed[i] >= 'A' && typed[i] <= 'Z' ? typed[i] - 'A' + 'a' : typed[i]);
        // The zero test is needed because strchr also finds the string's own terminator.
        if (race == '\0' || !std::strchr("frko", race)) continue;
        if (peace) result[n++] = '/';
        result[n++] = race;
    }
    // With no race letter typed, no declaration is sent.
    if (n == 0) return;
    result[n++] = '0';
    result[n] = '\0';
    SendMsg('w', result);
}
