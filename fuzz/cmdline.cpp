// The command line: the input is the arguments, separated by NUL bytes.
// Parsing either refuses them or fills every option inside its range.
#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/app.h"

// The parser explains every refusal on stderr; millions of them would only
// fill the log. The sanitizers write their reports to the descriptor itself.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (FILE* quiet = std::fopen("/dev/null", "w")) stderr = quiet;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"quillbex"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += char(data[i]);
        }
    }
    if (!current.empty()) args.push_back(current);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    plat::AppOptions opts;
    bool helpOnly = false;
    if (!plat::parseAppOptions(int(args.size()), argv.data(), opts, helpOnly)) return 0;
    if (opts.scale < 0 || opts.scale > 16 || opts.quitAfterMs < -1) std::abort();
    if (!(opts.speed >= 0 && opts.speed <= 1000)) std::abort();
    if (opts.rest.size() + opts.ports.size() >= args.size()) std::abort();
    // Port names are taken whatever their case, as the system takes them.
    for (const std::string& p : opts.ports)
        if (p.size() < 6 || strncasecmp(p.c_str(), "COM", 3) != 0 || p.find('=') == std::string::npos) std::abort();
    return 0;
}
