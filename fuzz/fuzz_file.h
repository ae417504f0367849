// Fuzz targets whose input is a file: the bytes go to one temporary file,
// made once per run, whose path the target then hands to the code.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

inline const std::string& FuzzFileWith(const uint8_t* data, size_t size) {
    static std::string path;
    if (path.empty()) {
        char pattern[] = "/tmp/qbxfuzzXXXXXX";
        int fd = mkstemp(pattern);
        if (fd < 0) std::abort();
        close(fd);
        path = pattern;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}
