/*
 * Turns the text of an input script into timed steps and releases them as host events when the
 * clock reaches them. parseScript cuts the text into lines, splitLine takes the time and verb off
 * each, and a LineParser made for that line appends its steps to the shared output. ScriptPlayer
 * keeps a position in the loaded steps, and playStep queues what it hands out or writes a
 * screenshot. The player looks only at the next step, so steps must be in time order, which
 * parseScript enforces.
 */
#include "hosts/script.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/window.h"

namespace plat {

namespace {

struct KeyName {
    const char* name;
    uint16_t key;
};
// Names are matched without regard to case. F1 to F12 are not listed because LineParser::key
// computes them.
const KeyName KeyNames[] = {
    {"Return", KeyReturn}, {"Escape", KeyEscape}, {"Backspace", KeyBack}, {"Tab", KeyTab},
    {"Delete", KeyDelete}, {"Left", KeyLeft},     {"Right", KeyRight},    {"Up", KeyUp},
    {"Down", KeyDown},
};

// Characters the window system makes from keys rather than from text.
uint16_t keyOfChar(char c) {
    // Zero means the character belongs to no key, which makes typed send it as a Text event.
    switch (c) {
    case '\r': return KeyReturn;
    case '\t': return KeyTab;
    case '\b': return KeyBack;
    case '\x1b': return KeyEscape;
    default: return 0;
    }
}

// Returns -1 for anything but a hex digit; 'B' is lowered first and gives 11.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// On failure out may hold the part decoded so far, so callers use it only after true.
bool unescape(const std::string& in, std::string& out, std::string& why) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        // A backslash at the very end yields a zero character, which reaches the default case and
        // is reported as an unknown escape.
        char e = ++i < in.size() ? in[i] : '\0';
        switch (e) {
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'e': out += '\x1b'; break;
        case '\\': out += '\\'; break;
        case 'x': {
            // The bounds are checked before each digit is read, so a cut-off \x4 fails just as a
            // wrong digit does.
            int hi = i + 1 < in.size() ? hexValue(in[i + 1]) : -1;
            int lo = i + 2 < in.size() ? hexValue(in[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                why = "\\x needs two hex digits";
                return false;
            }
            // For \x41 this is 4 * 16 + 1 = 65, the letter A. i stands on the x, so adding 2
            // reaches the last digit and the loop steps past it.
            out += char(hi * 16 + lo);
            i += 2;
            break;
        }
        default: why = std::string("unknown escape \\") + (e ? std::string(1, e) : std::string()); return false;
        }
    }
    return true;
}

std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        size_t start = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        // Trailing blanks leave i equal to start, and no empty word is added.
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

bool toInt(const std::string& s, int& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    long l = std::strtol(s.c_str(), &end, 10);
    // Text left after the number, as in 12px, is refused. strtol returns its extreme values on
    // overflow, so the range test catches that too, and v stays unchanged on failure.
    if (*end || l < -100000 || l > 100000) return false;
    v = int(l);
    return true;
}

// Builds the steps of one line after its time.
class LineParser {
public:
    // Keeps a reference to out, which must outlive the parser; every step of the line gets the
    // same time.
    LineParser(uint32_t at, std::vector<ScriptStep>& out) : at_(at), out_(out) {}

    bool parse(const std::string& verb, const std::string& rest, std::string& why) {
        // char, text, alt and shot work on the raw rest instead of these words, because blanks in
        // it can be significant.
        args_ = words(rest);
        if (verb == "char") return character(rest, why);
        if (verb == "text") return text(rest, why);
        if (verb == "alt") return alt(rest, why);
        if (verb == "key") return key(why);
        if (verb == "move") return mouse(HostEvent::MouseMove, false, 2, why);
        if (verb == "down") return mouse(HostEvent::MouseDown, true, 5, why);
        if (verb == "up") return mouse(HostEvent::MouseUp, true, 3, why);
        // The up step is added only if the down step was accepted, since mouseUpAfterDown copies
        // the last step.
        if (verb == "click") return mouse(HostEvent::MouseDown, true, 5, why) && mouseUpAfterDown();
        if (verb == "shot") return shot(rest, why);
        if (verb == "quit") return quit(why);
        why = "unknown verb '" + verb + "'";
        return false;
    }

private:
    void event(const HostEvent& ev) {
        ScriptStep s;
        s.atMs = at_;
        s.event = ev;
        out_.push_back(s);
    }

    // One press is two steps with the same time, down then up, differing only in type.
    void keyPress(uint16_t code, char ch, bool alt) {
        HostEvent ev;
        ev.type = HostEvent::KeyDown;
        ev.key = code;
        ev.ch = ch;
        ev.alt = alt;
        event(ev);
        ev.type = HostEvent::KeyUp;
        event(ev);
    }

    void typed(char c) {
        // Control characters become key presses, so text ending in \r also presses Return.
        if (uint16_t code = keyOfChar(c)) return keyPress(code, c, false);
        HostEvent ev;
        ev.type = HostEvent::Text;
        ev.ch = c;
        event(ev);
    }

    bool oneChar(const std::string& rest, char& c, std::string& why) {
        std::string s;
        if (!unescape(rest, s, why)) return false;
        // Counted after unescaping, so \x41 is one character, while a character of two UTF-8 bytes
        // is refused.
        if (s.size() != 1) {
            why = "expected one character";
            return false;
        }
        c = s[0];
        return true;
    }

    bool character(const std::string& rest, std::string& why) {
        char c;
        if (!oneChar(rest, c, why)) return false;
        typed(c);
        return true;
    }

    bool text(const std::string& rest, std::string& why) {
        std::string s;
        if (!unescape(rest, s, why)) return false;
        if (s.empty()) {
            why = "text needs a string";
            return false;
        }
        for (char c : s) typed(c);
        return true;
    }

    bool alt(const std::string& rest, std::string& why) {
        char c;
        if (!oneChar(rest, c, why)) return false;
        // The key code is upper case while ch keeps the case as written: alt q gives key 'Q' with
        // ch 'q'.
        keyPress(uint16_t(std::toupper(static_cast<unsigned char>(c))), c, true);
        return true;
    }

    bool key(std::string& why) {
        if (args_.size() != 1) {
            why = "key needs one name";
            return false;
        }
        const std::string& n = args_[0];
        for (const KeyName& k : KeyNames)
            if (strcasecmp(n.c_str(), k.name) == 0) {
                // A key code below the blank is also passed as the character; other named keys
                // carry none.
                keyPress(k.key, k.key < ' ' ? char(k.key) : '\0', false);
                return true;
            }
        int f = 0;
        // words never yields an empty word, so n[0] exists. A lone F leaves an empty number, which
        // toInt refuses; F5 gives KeyF1 + 4.
        if ((n[0] == 'F' || n[0] == 'f') && toInt(n.substr(1), f) && f >= 1 && f <= 12) {
            keyPress(uint16_t(KeyF1 + f - 1), 0, false);
            return true;
        }
        why = "unknown key '" + n + "'";
        return false;
    }

    bool button(const std::string& name, uint8_t& b) {
        static const char* const names[] = {"left", "right", "middle"};
        // The position in the list is the button number: left 0, right 1, middle 2. Unlike key
        // names, these are case-sensitive.
        for (uint8_t i = 0; i < 3; ++i)
            if (name == names[i]) {
                b = i;
                return true;
            }
        return false;
    }

    // args: [BUTTON] X Y then, up to maxArgs, the modifiers shift and ctrl.
    bool mouse(HostEvent::Type type, bool withButton, size_t maxArgs, std::string& why) {
        // Index of X among the words: 1 when a button comes first, otherwise 0.
        size_t first = withButton ? 1 : 0;
        HostEvent ev;
        ev.type = type;
        // With a button, at least three words are needed; a limit of 5 leaves room for two
        // modifiers, while 3 for up and 2 for move leave none.
        if (args_.size() < first + 2 || args_.size() > maxArgs) {
            why = withButton ? "expected BUTTON X Y" : "expected X Y";
            if (maxArgs > first + 2) why += " [shift] [ctrl]";
            return false;
        }
        if (withButton && !button(args_[0], ev.button)) {
            why = "unknown button '" + args_[0] + "'";
            return false;
        }
        if (!toInt(args_[first], ev.x) || !toInt(args_[first + 1], ev.y)) {
            why = "bad coordinates";
            return false;
        }
        for (size_t i = first + 2; i < args_.size(); ++i) {
            if (args_[i] == "shift") ev.shift = true;
            else if (args_[i] == "ctrl") ev.ctrl = true;
            else {
                why = "unknown modifier '" + args_[i] + "'";
                return false;
            }
        }
        // Reached only when every word was valid, so a bad line adds no mouse step.
        event(ev);
        return true;
    }

    bool mouseUpAfterDown() {
        // Copies the down event that mouse has just appended, so the release has the same button,
        // position and modifiers.
        HostEvent up = out_.back().event;
        up.type = HostEvent::MouseUp;
        event(up);
        return true;
    }

    bool shot(const std::string& rest, std::string& why) {
        std::string file = rest;
        while (!file.empty() && std::isspace(static_cast<unsigned char>(file.back()))) file.pop_back();
        // Five characters are the least that leave a name before the extension; testing the size
        // first also keeps the pointer inside the string.
        if (file.size() < 5 || strcasecmp(file.c_str() + file.size() - 4, ".png") != 0) {
            why = "shot needs a FILE.png";
            return false;
        }
        ScriptStep s;
        s.atMs = at_;
        s.kind = ScriptStep::Shot;
        s.file = file;
        out_.push_back(s);
        return true;
    }

    bool quit(std::string& why) {
        if (!args_.empty()) {
            why = "quit takes no arguments";
            return false;
        }
        ScriptStep s;
        s.atMs = at_;
        s.kind = ScriptStep::Quit;
        out_.push_back(s);
        return true;
    }

    uint32_t at_;
    std::vector<ScriptStep>& out_;
    std::vector<std::string> args_;
};

// "MS VERB" and the rest of the line after the one blank that follows the verb.
bool splitLine(const std::string& line, uint32_t& at, std::string& verb, std::string& rest, std::string& why) {
    size_t i = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    // At most nine digits are allowed, so the largest time, 999999999, fits in 32 bits. A number
    // with nothing after it is refused as well.
    if (i == 0 || i > 9 || i >= line.size() || (line[i] != ' ' && line[i] != '\t')) {
        why = "expected MS VERB";
        return false;
    }
    at = uint32_t(std::strtoul(line.substr(0, i).c_str(), nullptr, 10));
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t v = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    verb = line.substr(v, i - v);
    // Only one blank is dropped, so further ones belong to the argument: "50 text  hi" leaves "
    // hi".
    rest = i < line.size() ? line.substr(i + 1) : std::string();
    if (verb.empty()) {
        why = "expected MS VERB";
        return false;
    }
    return true;
}

bool blankOrComment(const std::string& line) {
    size_t i = line.find_first_not_of(" \t");
    return i == std::string::npos || line[i] == '#';
}

}  // namespace

bool parseScript(const std::string& text, std::vector<ScriptStep>& out, std::string& error) {
    out.clear();
    uint32_t last = 0;
    size_t pos = 0;
    for (int lineNo = 1; pos < text.size() || lineNo == 1; ++lineNo) {
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        // Accepts files whose lines end in CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (blankOrComment(line)) continue;
        uint32_t at = 0;
        std::string verb, rest, why;
        bool ok = splitLine(line, at, verb, rest, why);
        // Equal times are allowed, and such steps play in the order written.
        if (ok && at < last) {
            ok = false;
            why = "time goes back";
        }
        if (ok) ok = LineParser(at, out).parse(verb, rest, why);
        if (!ok) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            // Steps of earlier good lines are dropped too, so a caller never gets half a script.
            out.clear();
            return false;
        }
        last = at;
    }
    return true;
}

void playStep(const ScriptStep& step, std::deque<HostEvent>& queue) {
    if (step.kind == ScriptStep::Event) {
        queue.push_back(step.event);
    } else if (step.kind == ScriptStep::Quit) {
        HostEvent quit;
        quit.type = HostEvent::Quit;
        // Quit goes to the back of the queue, so events already waiting are taken first.
        queue.push_back(quit);
    } else if (!saveScreenshot(step.file.c_str())) {
        std::fprintf(stderr, "quillbex: cannot write the screenshot %s\n", step.file.c_str());
    }
}

bool ScriptPlayer::due(uint32_t elapsedMs, ScriptStep& step) { return take(elapsedMs, true, step); }

bool ScriptPlayer::take(uint32_t elapsedMs, bool idle, ScriptStep& step) {
    // done is tested first because next_ may be past the last step. step is written only when true
    // is returned.
    if (done() || steps_[next_].atMs > elapsedMs) return false;
    // A waiting shot also holds back every step behind it, since next_ does not move; later input
    // therefore cannot change the picture.
    if (!idle && steps_[next_].kind == ScriptStep::Shot) return false;
    step = steps_[next_++];
    return true;
}

}  // namespace plat
