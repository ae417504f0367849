// qbxdump FILE [--json]: prints a line recording event by event, then a
// summary. A damaged recording is dumped up to the damage, then the error
// and its offset are reported and the exit status is 1.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "dump.h"

namespace {

// Asked for, the usage goes to stdout and is no failure.
int Usage(bool asked) {
    std::fputs("usage: qbxdump [--json] FILE\n"
               "  prints a recording made with quillbex --record FILE\n"
               "  --json   one JSON object a line\n",
               asked ? stdout : stderr);
    return asked ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = nullptr;
    bool json = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) json = true;
        else if (std::strcmp(argv[i], "--help") == 0) return Usage(true);
        else if (path) return Usage(false);
        else path = argv[i];
    }
    if (!path) return Usage(false);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qbxdump: cannot read %s\n", path);
        return 2;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RecordingReader reader(data);
    Dumper dump(std::cout, json);
    RecordingHeader header;
    RecordingReader::Result result = RecordingReader::Error;
    if (reader.readHeader(header)) {
        dump.header(header);
        LineEvent e;
        while ((result = reader.next(e)) == RecordingReader::Event) dump.event(e);
        dump.summary();
    }
    if (result == RecordingReader::End) return 0;
    dump.error(reader.errorOffset(), reader.error());
    std::cout.flush();
    std::fprintf(stderr, "qbxdump: %s: %s at offset %zu\n", path, reader.error().c_str(), reader.errorOffset());
    return 1;
}
