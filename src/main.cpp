// Entry point: the platform's host and options, then the client.
//
// Exit status: 0 when the session ended as the player chose (Exit, closing
// the window, even during an error box), 1 when the program could not start
// (for one, no ship library), 2 for a bad command line or no display.
#include <cstdio>
#include <string>

#include "link/recorder.h"
#include "link/replay.h"
#include "platform/app.h"
#include "settings/menu.h"
#include "settings/options.h"
#include "shell/quillbex.h"

namespace {

// The line's recording or replay, set up before the port first opens.
bool StartLineTap(const plat::AppOptions& opts) {
    std::string error;
    bool ok = opts.replay.empty() ? opts.record.empty() || RecorderStart(opts.record.c_str(), opts.recordClear, error)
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
        std::fputs(plat::usageText(), stdout);
        return 0;
    }
    if (opts.version) {
        std::printf("quillbex %s\n", QBX_VERSION);
        return 0;
    }
    if (!opts.terminal.empty() && !ChooseTerminal(opts.terminal.c_str())) {
        std::fprintf(stderr, "quillbex: --terminal needs classic or modern, not '%s'\n", opts.terminal.c_str());
        return 2;
    }
    if (!opts.rest.empty()) {
        std::fprintf(stderr, "quillbex: unknown argument '%s'\n%s", opts.rest.front().c_str(), plat::usageText());
        return 2;
    }
    if (!StartLineTap(opts) || !plat::startPlatform(opts)) return 2;
    SetExitAnswer(opts.exitAnswer);
    ShowDebugMenu(opts.debug);
    if (StartQuillbex()) RunQuillbex();
    if (!RecorderStop()) std::fprintf(stderr, "quillbex: the recording %s could not be written in full\n", opts.record.c_str());
    ReplayStop();
    plat::stopPlatform(opts);
    return StartFailed() ? 1 : 0;
}
