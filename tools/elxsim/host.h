// What answers on the line before the relay runs: a modem that takes AT
// commands and dials, then a remote host with a login, a password and a
// shell whose relay command starts the relay phase.
#pragma once
#include "relay.h"

#include <functional>
#include <memory>
#include <string>

namespace elx {

struct HostOptions {
    std::string relayCommand = "elx";
    int baud = 2400;             // reported in CONNECT
    // The line's rate at the time of the call (0: none), reported before `baud`:
    // whoever opened the line may set its rate after the relay started.
    std::function<int()> lineBaud;
    bool startInRelay = false;   // run as the relay itself, as under a remote shell
    RelayOptions relay;
};

class Host {
public:
    // The relay plays in `shared` when given (a server's one battle), else
    // in a battle of its own that starts with it.
    Host(const HostOptions& options, uint32_t now, Arena* shared = nullptr);

    void Feed(const uint8_t* bytes, size_t n, uint32_t now);
    void Tick(uint32_t now);
    // The line dropped: the modem waits for the next dial.
    void HangUp();
    Bytes TakeOutput();
    // Only when started as the relay: it has quit.
    bool Ended() const { return ended_; }
    // Still dialling, logging in or at the shell prompt.
    bool InDialogue() const { return phase_ != Phase::Relay; }

private:
    enum class Phase { Modem, Login, Password, Shell, Relay };

    void Char(uint8_t c, uint32_t now);
    void Line(uint32_t now);
    void ModemCommand(const std::string& cmd);
    void ShellCommand(const std::string& cmd, uint32_t now);
    void Say(const std::string& text);
    void Prompt();
    void StartRelay(const std::string& name, uint32_t now);

    HostOptions options_;
    Phase phase_ = Phase::Modem;
    std::string line_;
    std::string login_;
    bool lastWasCr_ = false;
    bool ended_ = false;
    Bytes out_;
    Arena* shared_;
    std::unique_ptr<Arena> own_;    // declared before the relay, which plays in it
    std::unique_ptr<Relay> relay_;
};

}  // namespace elx
