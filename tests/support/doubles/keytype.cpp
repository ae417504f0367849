// The key-type table, left empty; its initialisation is only recorded.
#include "input/input.h"
#include "support/calls.h"

uint8_t KeyType[128];
void InitDefaultKeyType() { qbxtest::record("InitDefaultKeyType"); }
