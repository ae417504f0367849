// The practice relay as a server: many lines at once over TCP, each with its
// own modem and login, all playing in one battle.
#pragma once
#include "host.h"

#include <cstddef>
#include <string>

namespace elx {

struct ServerOptions {
    HostOptions host;
    std::string listenAt;           // HOST:PORT, the host a name or an address
    bool allowRemote = false;       // else only loopback addresses
    int maxPlayers = 16;            // connections served at once
    int loginTimeoutMs = 60000;     // silence allowed before the relay runs
    size_t queueLimit = 64 * 1024;  // bytes waiting for a reader that stopped
};

// Serves until a signal ends the program; returns 1 when it cannot listen.
int RunServer(const ServerOptions& options);

}  // namespace elx
