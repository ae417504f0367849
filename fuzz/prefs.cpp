// Preference files come from anywhere: whatever bytes a file holds, loading
// it must leave every index of the record inside its table and every string
// terminated.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_file.h"

#include "settings/options.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "record out of range: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FuzzFileWith(data, size);

    InitDefaultOptions();
    if (!LoadOptionsFile(path.c_str())) return 0;
    Check(options.comPort >= 0 && options.comPort <= 3, "comPort");
    Check(options.baudRate >= 0 && options.baudRate <= 3, "baudRate");
    Check(options.stopBits >= 0 && options.stopBits <= 2, "stopBits");
    Check(options.parity >= 0 && options.parity <= 2, "parity");
    for (int i = 0; i <= COLOR_UNKNOWN; ++i) Check(options.colors[i] >= 0 && options.colors[i] <= 8, "colors");
    for (uint8_t k : options.keyMap) Check(k < 128, "keyMap");
    Check(options.name.length <= 16 && options.password.length <= 16, "name length");
    Check(std::memchr(options.modemInit, 0, sizeof options.modemInit) != nullptr, "modemInit");
    Check(std::memchr(options.phoneNumber, 0, sizeof options.phoneNumber) != nullptr, "phoneNumber");
    Check(std::memchr(options.elxCommand, 0, sizeof options.elxCommand) != nullptr, "elxCommand");
    return 0;
}
