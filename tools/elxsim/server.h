// The practice relay as a server: many lines at once over TCP, each with its
// own modem and login, all playing in one battle; browsers on the same port
// open WebSocket lines and load the pages of a web folder.
#pragma once
#include "host.h"

#include <cstddef>
#include <string>
#include <vector>

namespace elx {

struct ServerOptions {
    HostOptions host;
    std::string listenAt;           // HOST:PORT, the host a name or an address
    bool allowRemote = false;       // else only loopback addresses and our own pages
    std::string webRoot;            // folder served over HTTP; empty: none
    std::vector<std::string> allowOrigins;  // other pages that may open a line
    int maxPlayers = 16;            // players served at once
    int loginTimeoutMs = 60000;     // silence allowed before the relay runs
    size_t queueLimit = 64 * 1024;  // bytes waiting for a reader that stopped
};

// Serves until a signal ends the program; returns 1 when it cannot listen.
int RunServer(const ServerOptions& options);

}  // namespace elx
