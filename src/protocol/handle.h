// Handlers of every incoming packet type.
#pragma once
#include <cstdint>
// (declarations of the Handle* functions)
