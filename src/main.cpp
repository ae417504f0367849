// Entry point: the platform's host and options, then the client.
#include <cstdio>

#include "platform/app.h"
#include "settings/options.h"
#include "shell/quillbex.h"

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
    if (!plat::startPlatform(opts)) return 2;
    SetExitAnswer(opts.exitAnswer);
    int result = StartQuillbex() ? RunQuillbex() : 0;
    plat::stopPlatform(opts);
    return result == 1 ? 0 : 1;
}
