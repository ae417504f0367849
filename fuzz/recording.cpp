// Recordings come from anywhere: whatever bytes a file holds, reading and
// dumping it must stay inside its buffers, hand out records in file order
// and end with the end of the file or an error inside it.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "dump.h"
#include "link/record.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "recording reader: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    RecordingReader reader(bytes);
    std::ostringstream out;
    Dumper dump(out, size % 2 == 1);
    RecordingHeader header;
    if (!reader.readHeader(header)) return 0;
    dump.header(header);
    LineEvent e;
    size_t end = 0;
    RecordingReader::Result r;
    while ((r = reader.next(e)) == RecordingReader::Event) {
        Check(e.offset >= end, "records out of order");
        Check(e.bytes == bytes.data() + e.offset + RecordHeadBytes, "data not after its head");
        Check(e.offset + RecordHeadBytes + e.count <= size, "record beyond the file");
        end = e.offset + RecordHeadBytes + e.count;
        dump.event(e);
    }
    dump.summary();
    if (r == RecordingReader::Error) Check(reader.errorOffset() < size, "error offset beyond the file");
    return 0;
}
