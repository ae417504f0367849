// The profile file is plain text anyone can edit: reading any key of any
// content must stay inside the caller's buffer and terminate it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_file.h"

#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = FuzzFileWith(data, size);

    const char* keys[][2] = {{"Preference", "file"}, {"preference", "FILE"}, {"", ""}, {"a", "b"}};
    for (auto& k : keys) {
        char buf[40];
        std::memset(buf, 'x', sizeof buf);
        int n = plat::profileString(k[0], k[1], "none", buf, sizeof buf, path.c_str());
        if (n < 0 || n >= int(sizeof buf) || buf[n] != '\0' || std::strlen(buf) != size_t(n)) std::abort();
    }
    return 0;
}
