// Entry point: the platform's host and options, then the client.
#include <cstdio>

#include "link/recorder.h"
#include "link/replay.h"
#include "platform/app.h"
#include "shell/quillbex.h"

// The line's recording or replay, set up before the port first opens.
static bool StartLineTap(const plat::AppOptions& opts) {
    std::string error;
    bool ok = opts.replay.empty() ? opts.record.empty() || RecorderStart(opts.record.c_str(), error)
                                  : ReplayStart(opts.replay.c_str(), opts.speed, opts.hold, error);
    if (!ok) std::fprintf(stderr, "quillbex: %s\n", error.c_str());
    return ok;
}

int main(int argc, char** argv) {
    plat::AppOptions opts;
    bool helpOnly = false;
    if (!plat::parseAppOptions(argc, argv, opts, helpOnly)) return 2;
    if (helpOnly) {
        std::fputs(plat::usageText(), stdout);
        return 0;
    }
    if (!opts.rest.empty()) {
        std::fprintf(stderr, "quillbex: unknown argument '%s'\n%s", opts.rest.front().c_str(), plat::usageText());
        return 2;
    }
    if (!StartLineTap(opts) || !plat::startPlatform(opts)) return 2;
    int result = StartQuillbex() ? RunQuillbex() : 0;
    if (!RecorderStop()) std::fprintf(stderr, "quillbex: the recording %s could not be written in full\n", opts.record.c_str());
    ReplayStop();
    plat::stopPlatform(opts);
    return result == 1 ? 0 : 1;
}
