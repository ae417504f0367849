// Entry point: the platform's host and options, then the client.
#include <cstdio>
#include <string>
#include <vector>

#include "link/recorder.h"
#include "link/replay.h"
#include "platform/app.h"
#include "settings/options.h"
#include "shell/quillbex.h"

namespace {

const char ClientUsage[] = "  --terminal MODE       the console's terminal: modern (the default) or classic\n";

void PrintUsage(FILE* to) {
    std::fputs(plat::usageText(), to);
    std::fputs(ClientUsage, to);
}

// Takes the client's own option, --terminal classic|modern (or --terminal=MODE),
// out of the arguments the platform left.
bool TakeTerminalOption(std::vector<std::string>& rest) {
    for (size_t i = 0; i < rest.size();) {
        const bool inlineValue = rest[i].rfind("--terminal=", 0) == 0;
        if (rest[i] != "--terminal" && !inlineValue) {
            ++i;
            continue;
        }
        if (!inlineValue && i + 1 >= rest.size()) {
            std::fputs("quillbex: --terminal needs a value\n", stderr);
            return false;
        }
        const std::string value = inlineValue ? rest[i].substr(11) : rest[i + 1];
        if (!ChooseTerminal(value.c_str())) {
            std::fprintf(stderr, "quillbex: --terminal needs classic or modern, not '%s'\n", value.c_str());
            return false;
        }
        rest.erase(rest.begin() + long(i), rest.begin() + long(i) + (inlineValue ? 1 : 2));
    }
    return true;
}

// The line's recording or replay, set up before the port first opens.
bool StartLineTap(const plat::AppOptions& opts) {
    std::string error;
    bool ok = opts.replay.empty() ? opts.record.empty() || RecorderStart(opts.record.c_str(), error)
                                  : ReplayStart(opts.replay.c_str(), opts.speed, opts.hold, error);
    if (!ok) std::fprintf(stderr, "quillbex: %s\n", error.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    plat::AppOptions opts;
    bool helpOnly = false;
    if (!plat::parseAppOptions(argc, argv, opts, helpOnly)) return 2;
    if (helpOnly) {
        PrintUsage(stdout);
        return 0;
    }
    if (!TakeTerminalOption(opts.rest)) return 2;
    if (!opts.rest.empty()) {
        std::fprintf(stderr, "quillbex: unknown argument '%s'\n", opts.rest.front().c_str());
        PrintUsage(stderr);
        return 2;
    }
    if (!StartLineTap(opts) || !plat::startPlatform(opts)) return 2;
    SetExitAnswer(opts.exitAnswer);
    int result = StartQuillbex() ? RunQuillbex() : 0;
    if (!RecorderStop()) std::fprintf(stderr, "quillbex: the recording %s could not be written in full\n", opts.record.c_str());
    ReplayStop();
    plat::stopPlatform(opts);
    return result == 1 ? 0 : 1;
}
