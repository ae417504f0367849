// Surfaces to and from PNG files (8-bit RGB), for screenshots and tests.
#pragma once
#include "platform/draw.h"

namespace plat {

bool savePng(const Surface& surface, const char* path);
// Replaces surface with the picture in the file; alpha is dropped.
bool loadPng(const char* path, Surface& surface);

}  // namespace plat
