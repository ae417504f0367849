// The browser's page: the screen on a canvas, integer-scaled to fit the
// window; keys, mouse and focus from the page; an idle wait that gives
// control back to the browser until the first of an input, a line's event
// or the deadline. Its page glue is web/library.js.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "hosts/script.h"
#include "platform/host.h"

namespace plat {

class WebHost : public Host {
public:
    // scale 0: the largest whole scale that fits the browser's window.
    explicit WebHost(int scale);

    void present(const Surface& screen, const Rect* changed, int count) override;
    uint32_t frameMs() override;
    bool pollEvent(HostEvent& ev) override;
    // The page's line wakes the wait itself: fds are not watched.
    void wait(const int* fds, int fdCount, uint32_t deadlineMs) override;
    uint32_t nowMs() override;
    void beep() override;
    // A page can neither be minimised nor flash its tab.
    void minimize() override {}
    void maximize() override {}
    void restore() override {}
    bool isMinimized() override;
    void flash(bool) override {}
    void setCursor(const CursorImage* cursor) override;
    void setIcon(int width, int height, const uint8_t* bits) override;
    void setTitle(const char* title) override;
    void setClipboardText(const std::string& text) override;
    std::string clipboardText() override;
    void filesWritten() override;

    void loadScript(std::vector<ScriptStep> steps) { player_.load(std::move(steps)); }
    const Surface& lastFrame() const { return last_; }

private:
    void feedScript();
    Surface last_;
    std::deque<HostEvent> queue_;
    ScriptPlayer player_;
};

}  // namespace plat
