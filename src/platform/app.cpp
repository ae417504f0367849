#include "platform/app.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "hosts/headless_host.h"
#include "platform/font.h"
#include "hosts/sdl_host.h"
#include "platform/comm.h"
#include "platform/ending.h"
#include "platform/dialog.h"
#include "platform/png.h"
#include "platform/window.h"

namespace plat {

namespace {

std::unique_ptr<HeadlessHost> headlessHost;
std::unique_ptr<SdlHost> sdlHost;

bool fail(const std::string& why) {
    std::fprintf(stderr, "quillbex: %s\n(quillbex --help lists the options)\n", why.c_str());
    return false;
}

bool toNumber(const std::string& s, long low, long high, long& v) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    v = std::strtol(s.c_str(), &end, 10);
    return !*end && errno == 0 && v >= low && v <= high;
}

bool toReal(const std::string& s, double low, double high, double& v) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return !*end && errno == 0 && v >= low && v <= high;
}

int answerNamed(const std::string& name) {
    return name == "save" ? IdYes : name == "discard" ? IdNo : name == "cancel" ? IdCancel : 0;
}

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

}  // namespace

const char* usageText() {
    return "usage: quillbex [options]\n"
           "  --headless            no display; input comes from --script\n"
           "  --script FILE         timed input events, one a line: MS VERB ARGS\n"
           "  --screenshot FILE     write a PNG of the screen when the program ends\n"
           "  --quit-after MS       end the program after MS milliseconds\n"
           "  --port COMn=DEVICE    the device behind a port: a path, tcp:HOST:PORT\n"
           "                        or exec:COMMAND (default /dev/ttyS0../dev/ttyS3)\n"
           "  --scale N             window scale (default: maximised, fit the display)\n"
           "  --record FILE         record every byte of the line, both ways, to FILE\n"
           "  --replay FILE         play a recording's received side instead of a line\n"
           "  --speed X             replay at X times the recorded pace (0: at once)\n"
           "  --hold                keep the window open when the replay has ended\n"
           "  --unsaved ANSWER      save, discard or cancel: what Exit does with changed\n"
           "                        options instead of asking (--script: discard)\n"
           "  --help                show this text\n";
}

bool parseAppOptions(int argc, char** argv, AppOptions& opts, bool& helpOnly) {
    helpOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i], value;
        size_t eq = arg.find('=');
        bool inlineValue = arg.compare(0, 2, "--") == 0 && eq != std::string::npos;
        if (inlineValue) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        auto takeValue = [&]() {
            if (inlineValue) return true;
            if (i + 1 >= argc) return fail(arg + " needs a value");
            value = argv[++i];
            return true;
        };
        long n = 0;
        if (arg == "--help" || arg == "-h") {
            helpOnly = true;
        } else if (arg == "--headless") {
            opts.headless = true;
        } else if (arg == "--hold") {
            opts.hold = true;
        } else if (arg == "--script" || arg == "--screenshot" || arg == "--record" || arg == "--replay") {
            if (!takeValue()) return false;
            if (value.empty()) return fail(arg + " needs a file name");
            (arg == "--script" ? opts.script : arg == "--screenshot" ? opts.screenshot
                                           : arg == "--record"   ? opts.record : opts.replay) = value;
        } else if (arg == "--speed") {
            if (!takeValue()) return false;
            if (!toReal(value, 0, 1000, opts.speed)) return fail("--speed needs a number from 0 to 1000, not '" + value + "'");
        } else if (arg == "--quit-after") {
            if (!takeValue()) return false;
            if (!toNumber(value, 0, 0x7FFFFFFF, n)) return fail("--quit-after needs milliseconds, not '" + value + "'");
            opts.quitAfterMs = n;
        } else if (arg == "--scale") {
            if (!takeValue()) return false;
            if (!toNumber(value, 1, 16, n)) return fail("--scale needs a whole number from 1 to 16, not '" + value + "'");
            opts.scale = int(n);
        } else if (arg == "--unsaved") {
            if (!takeValue()) return false;
            opts.exitAnswer = answerNamed(value);
            if (!opts.exitAnswer) return fail("--unsaved needs save, discard or cancel, not '" + value + "'");
        } else if (arg == "--port") {
            if (!takeValue()) return false;
            if (!validPort(value)) return fail("--port needs COMn=DEVICE with n from 1 to 4, not '" + value + "'");
            opts.ports.push_back(value);
        } else {
            opts.rest.push_back(argv[i]);
        }
    }
    if (!opts.record.empty() && !opts.replay.empty()) return fail("--record and --replay do not go together");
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

void stopPlatform(const AppOptions& opts) {
    if (!opts.screenshot.empty()) {
        // The windows are gone by now: the last frame shown is the one the user saw.
        const Surface* last = headlessHost ? &headlessHost->lastFrame : sdlHost ? &sdlHost->lastFrame() : nullptr;
        bool saved = last && last->width > 0 ? savePng(*last, opts.screenshot.c_str())
                                             : saveScreenshot(opts.screenshot.c_str());
        if (!saved) std::fprintf(stderr, "quillbex: cannot write the screenshot %s\n", opts.screenshot.c_str());
    }
    releaseEndSignals();
    setHost(nullptr);
    headlessHost.reset();
    sdlHost.reset();
    releaseFontLookups();
}

}  // namespace plat
