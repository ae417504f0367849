// The ring module as the client builds it, compiled here so the reset can
// reach its table; the client library's copy is then not linked.
#include "text/ringbuf.cpp"

#include "support/client/rings.h"

namespace qbxtest {

void resetRings() {
    for (int16_t handle = 0; handle < ringCount; ++handle) DeleteRingBuffer(handle);
    ringCount = 0;
}

}  // namespace qbxtest
