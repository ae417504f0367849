/*
 * Plays the far end of a dial-up call: typed bytes pass through modem, login, password and shell
 * phases until a relay starts and takes the input over. Before that, each byte goes through
 * Char(), and a finished line is handled according to the phase. Output collects in one buffer
 * until the caller takes it. The end of a relay is noticed only in Tick(), so the caller has to
 * keep ticking even when no input arrives.
 */
#include "host.h"

#include <algorithm>
#include <cctype>

namespace elx {

namespace {

// Characters past this length are dropped without an echo, but the line can still be edited and
// ended.
constexpr size_t LongestLine = 200;
constexpr size_t LongestLogin = 16;

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    // For "  atz " b is 2 and e is 4, giving three characters. A line of spaces only finds nothing
    // and comes back empty.
    size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace

Host::Host(const HostOptions& options, uint32_t now, Arena* shared) : options_(options), shared_(shared) {
    if (options_.startInRelay) StartRelay("guest", now);
}

void Host::StartRelay(const std::string& name, uint32_t now) {
    phase_ = Phase::Relay;
    // The old relay goes first, because it was built on an arena that the assignment to own_ may
    // destroy.
    relay_.reset();
    Arena* arena = shared_;
    if (!arena) {
        own_ = std::make_unique<Arena>(options_.relay.seed, options_.relay.bots, false, now);
        arena = own_.get();
    }
    relay_ = std::make_unique<Relay>(options_.relay, *arena, name, now);
}

void Host::Say(const std::string& text) { out_.insert(out_.end(), text.begin(), text.end()); }

void Host::Prompt() { Say("$ "); }

Bytes Host::TakeOutput() {
    if (relay_) {
        // The host's own text was queued before the relay's, so the relay's output is appended
        // after it.
        Bytes r = relay_->TakeOutput();
        out_.insert(out_.end(), r.begin(), r.end());
    }
    return std::exchange(out_, {});
}

void Host::HangUp() {
    relay_.reset();
    line_.clear();
    login_.clear();
    phase_ = Phase::Modem;
}

void Host::Feed(const uint8_t* bytes, size_t n, uint32_t now) {
    for (size_t i = 0; i < n; ++i) {
        if (phase_ == Phase::Relay) {
            // A host that started in the relay stays in this phase after the relay ends, and
            // further input is dropped.
            if (!relay_) return;
            // The rest of the buffer goes over in one piece, so bytes that follow the start
            // command in the same call reach the relay.
            relay_->Feed(bytes + i, n - i, now);
            Tick(now);
            return;
        }
        Char(bytes[i], now);
    }
}

void Host::Tick(uint32_t now) {
    if (phase_ != Phase::Relay || !relay_) return;
    relay_->Tick(now);
    if (!relay_->Finished()) return;
    // The last output and the timeout state must be read before the relay is destroyed.
    Bytes rest = relay_->TakeOutput();
    out_.insert(out_.end(), rest.begin(), rest.end());
    const bool timedOut = relay_->TimedOut();
    relay_.reset();
    if (options_.startInRelay) {
        ended_ = true;
        return;
    }
    phase_ = Phase::Shell;
    Say(timedOut ? "\r\nelx: no race and ship chosen in time\r\n" : "\r\n");
    Prompt();
}

void Host::Char(uint8_t c, uint32_t now) {
    const bool afterCr = lastWasCr_;
    lastWasCr_ = c == '\r';
    // A lone LF still ends a line; only one directly after a CR is skipped, or CR LF would enter
    // an extra empty line.
    if (c == '\n' && afterCr) return;  // the LF of a CR LF pair
    if (c == '\r' || c == '\n') {
        Line(now);
        return;
    }
    const bool echo = phase_ != Phase::Password;
    if (c == 8 || c == 127) {
        if (!line_.empty()) {
            line_.pop_back();
            if (echo) Say("\b \b");
        }
        return;
    }
    if (c < 32 || c >= 127 || line_.size() >= LongestLine) return;
    if (phase_ == Phase::Password) return;  // never kept: any password will do
    line_ += char(c);
    if (echo) out_.push_back(c);
}

void Host::Line(uint32_t now) {
    const std::string line = Trim(line_);
    line_.clear();
    switch (phase_) {
    case Phase::Modem: ModemCommand(line); break;
    case Phase::Login:
        Say("\r\n");
        login_.clear();
        // Other characters are left out rather than refused: "ab c!" becomes "abc". If nothing
        // remains, the prompt is repeated and the phase stays at login.
        for (char c : line)
            if ((std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.') && login_.size() < LongestLogin)
                login_ += c;
        if (login_.empty()) {
            Say("login: ");
            return;
        }
        phase_ = Phase::Password;
        Say("Password: ");
        break;
    case Phase::Password:
        phase_ = Phase::Shell;
        Say("\r\nLast login: today on the practice line\r\n"
            "Practice relay host. Type " + options_.relayCommand + " to start the relay.\r\n\r\n");
        Prompt();
        break;
    case Phase::Shell: ShellCommand(line, now); break;
    case Phase::Relay: break;
    }
}

void Host::ModemCommand(const std::string& cmd) {
    if (cmd.empty()) return;
    const std::string up = Upper(cmd);
    if (up.rfind("AT", 0) != 0) {
        Say("\r\nERROR\r\n");
        return;
    }
    // The search starts after the AT, so ATDT5 connects while ATZ just answers OK.
    if (up.find('D', 2) != std::string::npos) {
        // A missing callback or a rate of 0 falls back to the configured baud.
        const int rate = options_.lineBaud ? options_.lineBaud() : 0;
        Say("\r\nCONNECT " + std::to_string(rate ? rate : options_.baud) + "\r\n\r\nPractice relay host\r\n\r\nlogin: ");
        phase_ = Phase::Login;
        return;
    }
    Say("\r\nOK\r\n");
}

void Host::ShellCommand(const std::string& cmd, uint32_t now) {
    Say("\r\n");
    // Only the first word counts, so "exit now" still hangs up.
    const std::string word = cmd.substr(0, cmd.find(' '));
    if (word.empty()) {
        Prompt();
    } else if (word == options_.relayCommand) {
        StartRelay(login_.empty() ? "guest" : login_, now);
        Tick(now);
    } else if (word == "exit" || word == "logout") {
        Say("\r\nNO CARRIER\r\n");
        HangUp();
    } else {
        Say("sh: " + word + ": command not found\r\n");
        Prompt();
    }
}

}  // namespace elx
