// Input scripts are files a user writes: whatever the text, parsing either
// fails with a line number and no steps, or gives steps in time order that
// the player hands out in that order.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/script.h"

using plat::ScriptStep;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptStep> steps;
    std::string error;
    if (!plat::parseScript(text, steps, error)) {
        if (!steps.empty() || error.compare(0, 5, "line ") != 0) std::abort();
        return 0;
    }
    for (size_t i = 1; i < steps.size(); ++i)
        if (steps[i].atMs < steps[i - 1].atMs) std::abort();
    for (const ScriptStep& s : steps)
        if (s.kind == ScriptStep::Shot && s.file.size() < 5) std::abort();

    plat::ScriptPlayer player;
    player.load(steps);
    ScriptStep step;
    size_t handed = 0;
    while (player.due(UINT32_MAX, step)) {
        if (step.atMs != steps[handed].atMs || step.kind != steps[handed].kind) std::abort();
        ++handed;
    }
    if (handed != steps.size() || !player.done()) std::abort();
    return 0;
}
