#include "link/vtkeys.h"

#include "platform/window.h"

namespace {

// Cursor keys end in their letter, after CSI or, in application cursor mode
// without modifiers, after SS3; F1 to F4 after SS3; the rest are CSI n ~.
enum class Form : uint8_t { Cursor, Ss3, Tilde };
struct Code {
    Form form;
    char final;
    uint8_t number;
};

const Code Codes[TermKeyCount] = {
    {Form::Tilde, 0, 0},
    {Form::Cursor, 'A', 0}, {Form::Cursor, 'B', 0}, {Form::Cursor, 'D', 0}, {Form::Cursor, 'C', 0},
    {Form::Cursor, 'H', 0}, {Form::Cursor, 'F', 0},
    {Form::Tilde, '~', 5}, {Form::Tilde, '~', 6}, {Form::Tilde, '~', 2}, {Form::Tilde, '~', 3},
    {Form::Ss3, 'P', 0}, {Form::Ss3, 'Q', 0}, {Form::Ss3, 'R', 0}, {Form::Ss3, 'S', 0},
    {Form::Tilde, '~', 15}, {Form::Tilde, '~', 17}, {Form::Tilde, '~', 18}, {Form::Tilde, '~', 19},
    {Form::Tilde, '~', 20}, {Form::Tilde, '~', 21}, {Form::Tilde, '~', 23}, {Form::Tilde, '~', 24},
};

}  // namespace

TermKey TermKeyOf(uint16_t key) {
    switch (key) {
    case plat::KeyUp: return TermKey::Up;
    case plat::KeyDown: return TermKey::Down;
    case plat::KeyLeft: return TermKey::Left;
    case plat::KeyRight: return TermKey::Right;
    case plat::KeyHome: return TermKey::Home;
    case plat::KeyEnd: return TermKey::End;
    case plat::KeyPageUp: return TermKey::PageUp;
    case plat::KeyPageDown: return TermKey::PageDown;
    case plat::KeyInsert: return TermKey::Insert;
    case plat::KeyDelete: return TermKey::Delete;
    default:
        if (key >= plat::KeyF1 && key < plat::KeyF1 + 12) return TermKey(int(TermKey::F1) + key - plat::KeyF1);
        return TermKey::None;
    }
}

std::string XtermKeyBytes(TermKey key, bool shift, bool ctrl, bool applicationCursor) {
    if (key == TermKey::None) return {};
    const Code& c = Codes[int(key)];
    // The modifier parameter: 1 plus Shift 1, Ctrl 4.
    const int modifier = 1 + (shift ? 1 : 0) + (ctrl ? 4 : 0);
    // Appended piece by piece: GCC's -O3 warns of overlap in a chain of + here.
    std::string bytes = "\x1b";
    if (c.form == Form::Tilde || modifier > 1) {
        bytes += '[';
        bytes += c.form == Form::Tilde ? std::to_string(c.number) : "1";
        if (modifier > 1) {
            bytes += ';';
            bytes += std::to_string(modifier);
        }
    } else {
        bytes += c.form == Form::Ss3 || applicationCursor ? 'O' : '[';
    }
    bytes += c.final;
    return bytes;
}

std::string PastedKeystrokes(const std::string& text) {
    std::string typed;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        typed += text[i] == '\n' ? '\r' : text[i];
    }
    return typed;
}
