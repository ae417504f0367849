#include "platform/app.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/font.h"
#ifdef __EMSCRIPTEN__
#include "hosts/web_host.h"
#else
#include "hosts/headless_host.h"
#include "hosts/sdl_host.h"
#endif
#include "platform/comm.h"
#include "platform/ending.h"
#include "platform/dialog.h"
#include "platform/png.h"
#include "platform/window.h"

namespace plat {

namespace {

#ifdef __EMSCRIPTEN__
std::unique_ptr<WebHost> webHost;
#else
std::unique_ptr<HeadlessHost> headlessHost;
std::unique_ptr<SdlHost> sdlHost;
#endif

// Returns false in every case, so a caller can report and give up in one expression, as in "return
// fail(...)" or "check || fail(...)".
bool fail(const std::string& why) {
    std::fprintf(stderr, "quillbex: %s\n(quillbex --help lists the options)\n", why.c_str());
    return false;
}

// The whole string has to be a decimal number: "12x" leaves end at the x and is refused. The empty
// string is refused first because strtol would stop at its terminator and pass it as 0. errno is
// cleared beforehand since strtol sets it on overflow but does not reset it on success. v may be
// overwritten even when the result is false.
bool toNumber(const std::string& s, long low, long high, long& v) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    v = std::strtol(s.c_str(), &end, 10);
    return !*end && errno == 0 && v >= low && v <= high;
}

// Works like toNumber for fractions. The range test also turns away "nan", which compares false
// with both bounds, and "inf", which lies above high.
bool toReal(const std::string& s, double low, double high, double& v) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return !*end && errno == 0 && v >= low && v <= high;
}

// 0 means an unknown word here and "ask the user" in AppOptions::exitAnswer, so the caller has to
// refuse 0 rather than store it as a valid choice.
int answerNamed(const std::string& name) {
    return name == "save" ? IdYes : name == "discard" ? IdNo : name == "cancel" ? IdCancel : 0;
}

// Splits at the first '=', as startPlatform does later, so the device text may itself contain '='.
// "COM1=" is refused because nothing follows the sign.
bool validPort(const std::string& assignment) {
    size_t eq = assignment.find('=');
    return eq != std::string::npos && eq + 1 < assignment.size() && portDevice(assignment.substr(0, eq).c_str());
}

// The script's steps with the quit of --quit-after among them, in time order.
bool loadSteps(const AppOptions& opts, std::vector<ScriptStep>& steps) {
    steps.clear();
    if (!opts.script.empty()) {
        std::ifstream in(opts.script, std::ios::binary);
        if (!in) return fail("cannot read the script " + opts.script);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        if (!parseScript(text.str(), steps, error)) return fail(opts.script + ": " + error);
    }
    if (opts.quitAfterMs >= 0) {
        ScriptStep quit;
        quit.kind = ScriptStep::Quit;
        quit.atMs = uint32_t(opts.quitAfterMs);
        auto at = steps.begin();
        while (at != steps.end() && at->atMs <= quit.atMs) ++at;
        steps.insert(at, quit);
    }
    return true;
}

// The host the options ask for; in a browser always the page.
#ifdef __EMSCRIPTEN__
bool makeHost(const AppOptions& opts, std::vector<ScriptStep> steps) {
    webHost = std::make_unique<WebHost>(opts.scale);
    webHost->loadScript(std::move(steps));
    setHost(webHost.get());
    return true;
}

const Surface* shownFrame() { return webHost ? &webHost->lastFrame() : nullptr; }

void releaseHost() { webHost.reset(); }
#else
bool makeHost(const AppOptions& opts, std::vector<ScriptStep> steps) {
    if (opts.headless) {
        headlessHost = std::make_unique<HeadlessHost>();
        headlessHost->loadScript(std::move(steps));
        setHost(headlessHost.get());
        return true;
    }
    std::string error;
    sdlHost = SdlHost::create(opts.scale, error);
    if (!sdlHost) return fail("cannot open the window: " + error + " (--headless runs without a display)");
    sdlHost->loadScript(std::move(steps));
    setHost(sdlHost.get());
    return true;
}

const Surface* shownFrame() { return headlessHost ? &headlessHost->lastFrame : sdlHost ? &sdlHost->lastFrame() : nullptr; }

void releaseHost() {
    headlessHost.reset();
    sdlHost.reset();
}
#endif

// One line of --help and one way to take the option. A switch has no value
// name; an option with one takes the next argument or the text after '='.
struct OptionDef {
    const char* name;
    const char* value;
    const char* help;  // further lines after '\n' are indented under the first
    // Stores the value in opts, or prints the reason and returns false, which ends the parse.
    bool (*apply)(AppOptions& opts, const std::string& value);
};

bool fileName(const std::string& option, const std::string& value, std::string& into) {
    if (value.empty()) return fail(option + " needs a file name");
    into = value;
    return true;
}

const OptionDef kOptions[] = {
    {"--headless", nullptr, "no display; input comes from --script",
     [](AppOptions& o, const std::string&) { return o.headless = true; }},
    {"--script", "FILE", "timed input events, one a line: MS VERB ARGS",
     [](AppOptions& o, const std::string& v) { return fileName("--script", v, o.script); }},
    {"--screenshot", "FILE", "write a PNG of the screen when the program ends",
     [](AppOptions& o, const std::string& v) { return fileName("--screenshot", v, o.screenshot); }},
    {"--quit-after", "MS", "end the program after MS milliseconds",
     [](AppOptions& o, const std::string& v) {
         // The upper bound keeps the value within a 32-bit long and within the uint32_t that
         // loadSteps converts it to.
         return toNumber(v, 0, 0x7FFFFFFF, o.quitAfterMs) || fail("--quit-after needs milliseconds, not '" + v + "'");
     }},
    {"--port", "COMn=DEVICE",
     "the device behind a port: a path, tcp:HOST:PORT\nor exec:COMMAND (default /dev/ttyS0../dev/ttyS3);\nin a browser ws://HOST:PORT/PATH or wss://...\n(default: the page's own server, /line)",
     [](AppOptions& o, const std::string& v) {
         if (!validPort(v)) return fail("--port needs COMn=DEVICE with n from 1 to 4, not '" + v + "'");
         o.ports.push_back(v);
         return true;
     }},
    {"--scale", "N", "window scale (default: maximised, fit the display)",
     [](AppOptions& o, const std::string& v) {
         long n = 0;
         if (!toNumber(v, 1, 16, n)) return fail("--scale needs a whole number from 1 to 16, not '" + v + "'");
         o.scale = int(n);
         return true;
     }},
    {"--record", "FILE", "record every byte of the line, both ways, to FILE",
     [](AppOptions& o, const std::string& v) { return fileName("--record", v, o.record); }},
    {"--record-clear", nullptr, "record what is typed in the terminal (a password too)\nas typed, not masked",
     [](AppOptions& o, const std::string&) { return o.recordClear = true; }},
    {"--replay", "FILE", "play a recording's received side instead of a line",
     [](AppOptions& o, const std::string& v) { return fileName("--replay", v, o.replay); }},
    {"--speed", "X", "replay at X times the recorded pace (0: at once)",
     [](AppOptions& o, const std::string& v) {
         return toReal(v, 0, 1000, o.speed) || fail("--speed needs a number from 0 to 1000, not '" + v + "'");
     }},
    {"--hold", nullptr, "keep the window open when the replay has ended",
     [](AppOptions& o, const std::string&) { return o.hold = true; }},
    {"--terminal", "MODE", "the console's terminal: modern (the default) or classic",
     [](AppOptions& o, const std::string& v) {
         o.terminal = v;
         return true;
     }},
    {"--unsaved", "ANSWER", "save, discard or cancel: what Exit does with changed\noptions instead of asking (--script: discard)",
     [](AppOptions& o, const std::string& v) {
         o.exitAnswer = answerNamed(v);
         return o.exitAnswer != 0 || fail("--unsaved needs save, discard or cancel, not '" + v + "'");
     }},
    {"--debug", nullptr, "show the Debug menu (its state commands)",
     [](AppOptions& o, const std::string&) { return o.debug = true; }},
    {"--version", nullptr, "print the version and end",
     [](AppOptions& o, const std::string&) { return o.version = true; }},
    {"--help", nullptr, "show this text and end", [](AppOptions&, const std::string&) { return true; }},
};

// Names match in full, without abbreviations. The result points into the static table, or is null
// for an unknown name.
const OptionDef* findOption(const std::string& name) {
    for (const OptionDef& d : kOptions)
        if (name == d.name) return &d;
    return nullptr;
}

std::string usageLine(const OptionDef& d) { return std::string(d.name) + (d.value ? std::string(" ") + d.value : ""); }

}  // namespace

const char* usageText() {
    // Built on the first call and kept, so the returned pointer stays valid for later callers.
    static std::string text;
    if (!text.empty()) return text.c_str();
    text = "usage: quillbex [options]\n";
    for (const OptionDef& d : kOptions) {
        std::string head = "  " + usageLine(d);
        // Help starts at column 24, or one space after a longer head. "  --port COMn=DEVICE" has
        // 20 characters and gets 4 spaces.
        head.resize(std::max<size_t>(head.size() + 1, 24), ' ');
        std::string help = d.help;
        for (size_t nl; (nl = help.find('\n')) != std::string::npos;) {
            text += head + help.substr(0, nl) + "\n";
            // Only the first line of an entry shows the option; the following ones get blanks of
            // the same width.
            head = std::string(24, ' ');
            help.erase(0, nl + 1);
        }
        text += head + help + "\n";
    }
    return text.c_str();
}

bool parseAppOptions(int argc, char** argv, AppOptions& opts, bool& helpOnly) {
    helpOnly = false;
    std::vector<std::string> given;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i], value;
        size_t eq = arg.find('=');
        bool inlineValue = arg.compare(0, 2, "--") == 0 && eq != std::string::npos;
        if (inlineValue) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        if (arg == "-h") arg = "--help";
        const OptionDef* d = findOption(arg);
        if (!d) {
            opts.rest.push_back(argv[i]);
            continue;
        }
        if (d->value && !inlineValue) {
            // A value that is itself an option means the value was left out.
            if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0)
                return fail(arg + " needs a value: " + usageLine(*d));
            value = argv[++i];
        }
        if (!d->value && inlineValue) return fail(arg + " takes no value");
        if (!d->apply(opts, value)) return false;
        helpOnly |= arg == "--help";
        given.push_back(arg);
    }
    if (!opts.record.empty() && !opts.replay.empty()) return fail("--record and --replay do not go together");
    for (const char* replayOnly : {"--speed", "--hold"})
        if (opts.replay.empty() && std::find(given.begin(), given.end(), replayOnly) != given.end())
            return fail(std::string(replayOnly) + " says how to play a recording: it goes with --replay FILE");
    if (opts.recordClear && opts.record.empty()) return fail("--record-clear goes with --record FILE");
    // Nothing ends such a run but a signal: say so rather than seem to hang.
    const bool endsItself = !opts.script.empty() || opts.quitAfterMs >= 0 || (!opts.replay.empty() && !opts.hold);
    if (opts.headless && !endsItself && !helpOnly && !opts.version)
        std::fprintf(stderr, "quillbex: --headless without --script or --quit-after runs until a signal ends it "
                             "(Ctrl+C, SIGTERM)\n");
    // Nobody is there to answer a scripted run's question.
    if (!opts.script.empty() && opts.exitAnswer == 0) opts.exitAnswer = IdNo;
    return true;
}

bool startPlatform(const AppOptions& opts) {
    std::vector<ScriptStep> steps;
    if (!loadSteps(opts, steps)) return false;
    for (const std::string& p : opts.ports) {
        size_t eq = p.find('=');
        if (!setPortDevice(p.substr(0, eq).c_str(), p.c_str() + eq + 1)) return fail("bad --port " + p);
    }
    stopPlatform(AppOptions{});
    if (!catchEndSignals()) return fail("cannot catch the ending signals");
    return makeHost(opts, std::move(steps));
}

void stopPlatform(const AppOptions& opts) {
    if (!opts.screenshot.empty()) {
        // The windows are gone by now: the last frame shown is the one the user saw.
        const Surface* last = shownFrame();
        bool saved = last && last->width > 0 ? savePng(*last, opts.screenshot.c_str())
                                             : saveScreenshot(opts.screenshot.c_str());
        if (!saved) std::fprintf(stderr, "quillbex: cannot write the screenshot %s\n", opts.screenshot.c_str());
    }
    releaseEndSignals();
    setHost(nullptr);
    releaseHost();
    releaseFontLookups();
}

}  // namespace plat
