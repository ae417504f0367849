// What answers on the line before the relay runs: a modem that takes AT
// commands and dials, then a remote host with a login, a password and a
// shell whose relay command starts the relay phase.
#pragma once
#include "relay.h"

#include <memory>
#include <string>

namespace elx {

struct HostOptions {
    std::string relayCommand = "elx";
    int baud = 2400;             // reported in CONNECT
    bool startInRelay = false;   // run as the relay itself, as under a remote shell
    RelayOptions relay;
};

class Host {
public:
    Host(const HostOptions& options, uint32_t now);

    void Feed(const uint8_t* bytes, size_t n, uint32_t now);
    void Tick(uint32_t now);
    // The line dropped: the modem waits for the next dial.
    void HangUp();
    Bytes TakeOutput();
    // Only when started as the relay: it has quit.
    bool Ended() const { return ended_; }

private:
    enum class Phase { Modem, Login, Password, Shell, Relay };

    void Char(uint8_t c, uint32_t now);
    void Line(uint32_t now);
    void ModemCommand(const std::string& cmd);
    void ShellCommand(const std::string& cmd, uint32_t now);
    void Say(const std::string& text);
    void Prompt();

    HostOptions options_;
    Phase phase_ = Phase::Modem;
    std::string line_;
    std::string login_;
    bool lastWasCr_ = false;
    bool ended_ = false;
    Bytes out_;
    std::unique_ptr<Relay> relay_;
};

}  // namespace elx
