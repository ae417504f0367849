// Every picture the client draws, loaded once at start-up.
#pragma once
#include "platform/draw.h"
#include "platform/window.h"
// (declarations of the hbm* handles and the Load*/Delete* operations)
extern plat::Bitmap* hbmCaret;
