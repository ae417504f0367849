// Program start-up on the platform: command-line options, the host, and the
// end-of-run screenshot.
//
//   --headless            no display; input from --script
//   --script FILE         timed input events (both hosts)
//   --screenshot FILE     PNG of the screen written when the program ends
//   --quit-after MS       post the quit message after MS milliseconds
//   --port COMn=DEVICE    device of a port (path, tcp:HOST:PORT, exec:COMMAND)
//   --scale N             SDL window scale (default: fit the display)
//   --record FILE         record the line's traffic (the client does it)
//   --record-clear        record what is typed in the terminal unmasked
//   --replay FILE         play a recording instead of a line (the client does it)
//   --speed X             replay pace: X times the recorded one, 0 as fast as possible
//   --hold                keep the window open when the replay has ended
//   --unsaved ANSWER      save, discard or cancel: the answer at Exit when
//                         options changed (a --script run discards unless told)
//   --terminal MODE       the console's terminal, classic or modern (the client's)
//   --debug, --version, --help   for the program
#pragma once
#include <string>
#include <vector>

namespace plat {

struct AppOptions {
    bool headless = false;
    std::string script;
    std::string screenshot;
    long quitAfterMs = -1;
    int scale = 0;
    bool debug = false;    // --debug: the program shows its Debug menu
    bool version = false;  // --version: the program prints its version and ends
    int exitAnswer = 0;  // IdYes, IdNo or IdCancel for the Exit question; 0 asks
    std::vector<std::string> ports;  // "COMn=DEVICE", applied by startPlatform
    std::string record;
    bool recordClear = false;  // --record-clear: what is typed in the terminal as typed
    std::string replay;
    double speed = 1;
    bool hold = false;
    std::string terminal;  // --terminal: the client checks and applies it
    std::vector<std::string> rest;  // arguments the platform did not take
};

// Parses the options; returns false (after printing why) on a bad command
// line. --help sets helpOnly. An option that needs a value refuses another
// option in its place (--port --headless), naming its usage.
bool parseAppOptions(int argc, char** argv, AppOptions& opts, bool& helpOnly);
// Makes the host the options ask for, installs it, and applies --port.
bool startPlatform(const AppOptions& opts);
// Writes the screenshot if asked and releases the host.
void stopPlatform(const AppOptions& opts);
// The --help text: one line for every option parseAppOptions takes.
const char* usageText();

}  // namespace plat
