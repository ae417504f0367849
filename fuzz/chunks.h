// Inputs that are cut into reads carry their chunk lengths themselves: one
// byte before each chunk, small values taken as they are, large ones
// stretched up to a full read.
#pragma once
#include <cstddef>
#include <cstdint>

inline size_t ChunkLength(uint8_t b) { return b < 192 ? b : size_t(b - 191) * 64; }
