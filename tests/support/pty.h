// A real pseudo-terminal pair for tests: the program opens the slave as a
// serial port, the test plays the far side on the master.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qbxtest {

class PtyPair {
public:
    PtyPair();   // opens the pair in raw mode; ok() tells whether it worked
    ~PtyPair();
    bool ok() const { return master_ >= 0; }
    int master() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }
    // Writes all bytes to the master side.
    bool write(const void* bytes, size_t n);
    bool write(const std::string& s) { return write(s.data(), s.size()); }
    // Reads what the program wrote until n bytes arrived or timeoutMs passed.
    std::vector<uint8_t> read(size_t n, int timeoutMs);
    // Reads everything that arrives within timeoutMs.
    std::vector<uint8_t> drain(int timeoutMs);
    // True once the slave side has been closed by everyone (the master reads EIO/POLLHUP).
    bool hungUp(int timeoutMs);
    void closeMaster();
    // Keeps a slave descriptor open here so the master does not see a
    // hang-up before the program opens the slave.
    void holdSlave();
    void releaseSlave();

private:
    int master_ = -1;
    int heldSlave_ = -1;
    std::string slavePath_;
};

}  // namespace qbxtest
