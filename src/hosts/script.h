// Input scripts: one event a line, "MS VERB ARGS", MS counted from start.
//   char C | text STRING | alt C | key NAME | move X Y
//   down BUTTON X Y [shift] [ctrl] | up BUTTON X Y | click BUTTON X Y [shift] [ctrl]
//   shot FILE.png | quit          ('#' starts a comment)
// Escapes in char and text: \r \t \b \e \\ \xNN.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/host.h"

namespace plat {

struct ScriptStep {
    uint32_t atMs = 0;
    enum Kind : uint8_t { Event, Shot, Quit } kind = Event;
    HostEvent event;
    std::string file;  // Shot
};

// Parses a whole script; on a bad line returns false with the line number and reason in error.
bool parseScript(const std::string& text, std::vector<ScriptStep>& out, std::string& error);

// Carries out one step: an event or the quit joins the queue, a shot is written at once.
void playStep(const ScriptStep& step, std::deque<HostEvent>& queue);

// Plays parsed steps against a clock: due() hands out the steps whose time
// has come, in order.
class ScriptPlayer {
public:
    void load(std::vector<ScriptStep> steps) { steps_ = std::move(steps); next_ = 0; }
    bool due(uint32_t elapsedMs, ScriptStep& step);
    // As due, but a shot waits until the loop is idle, so it shows every earlier input handled.
    bool take(uint32_t elapsedMs, bool idle, ScriptStep& step);
    bool done() const { return next_ >= steps_.size(); }
    uint32_t nextAt() const { return done() ? UINT32_MAX : steps_[next_].atMs; }
private:
    std::vector<ScriptStep> steps_;
    size_t next_ = 0;
};

}  // namespace plat
