// Entry point: the platform's host and options, then the client.
//
// Exit status: 0 when the session ended as the player chose (Exit, closing
// the window, even during an error box), 1 when the program could not start
// (for one, no ship library), 2 for a bad command line or no display.
#include <cstdio>

#include "platform/app.h"
#include "settings/menu.h"
#include "shell/quillbex.h"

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
    if (!opts.rest.empty()) {
        std::fprintf(stderr, "quillbex: unknown argument '%s'\n%s", opts.rest.front().c_str(), plat::usageText());
        return 2;
    }
    if (!plat::startPlatform(opts)) return 2;
    ShowDebugMenu(opts.debug);
    if (StartQuillbex()) RunQuillbex();
    plat::stopPlatform(opts);
    return StartFailed() ? 1 : 0;
}
