// A stand-in for the key-type table, counting its initialisations.
#include "input/input.h"

namespace optionstest {
int keyTypeInits = 0;
}  // namespace optionstest

uint8_t KeyType[128];
void InitDefaultKeyType() { ++optionstest::keyTypeInits; }
