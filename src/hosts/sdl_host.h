// The real window: an SDL2 window showing the screen integer-scaled and
// letterboxed, input turned into host events, and an idle wait that a
// watcher thread wakes when a serial line has something to say.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "hosts/script.h"
#include "platform/host.h"

namespace plat {

class SdlHost : public Host {
public:
    // Opens the window (scale 0: maximised, else 640*scale x 480*scale). Null,
    // with the reason, when no display can be had.
    static std::unique_ptr<SdlHost> create(int scale, std::string& error);
    ~SdlHost() override;

    void present(const Surface& screen, const Rect* changed, int count) override;
    uint32_t frameMs() override;
    bool pollEvent(HostEvent& ev) override;
    void wait(const int* fds, int fdCount, uint32_t deadlineMs) override;
    uint32_t nowMs() override;
    void beep() override;
    void minimize() override;
    void maximize() override;
    void restore() override;
    bool isMinimized() override;
    void flash(bool on) override;
    void setCursor(const CursorImage* cursor) override;
    void setIcon(int width, int height, const uint8_t* bits) override;
    void setTitle(const char* title) override;
    void setClipboardText(const std::string& text) override;
    std::string clipboardText() override;

    // Steps are played at their times on this host's clock.
    void loadScript(std::vector<ScriptStep> steps);
    const Surface& lastFrame() const;

    struct Impl;

private:
    explicit SdlHost(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
