// The whole program's screen on the headless host, the terminal with text,
// the entry window and the play layout with messages: drawn with the baked
// fonts it equals the screen FreeType draws, pixel for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "link/console.h"
#include "platform/comm.h"
#include "platform/font_baked.h"
#include "platform/window.h"
#include "settings/options.h"
#include "shell/quillbex.h"
#include "shell/state.h"
#include "support/client/rings.h"
#include "support/headless.h"
#include "support/pty.h"
#include "text/mess.h"

namespace {

struct Shots {
    plat::Surface terminal, entry, play;
};

// Every byte the terminal shows as a character, a line of 64 at a time.
std::string terminalText() {
    std::string text = "Welcome to the practice host.\r\nlogin: ";
    for (int c = 32; c < 256; ++c) {
        if (c == 127) c = 160;
        if (c % 64 == 0) text += "\r\n";
        text += char(c);
    }
    return text;
}

// The screen as it stands, but for the debug window: the trace it shows
// names the timer, whose number goes up with each run of the program.
plat::Surface shotOf(qbxtest::HeadlessSession& session) {
    plat::Surface s = session.shot();
    if (!hWndDebug || !plat::isVisible(hWndDebug)) return s;
    const plat::Point corner = plat::clientToScreen(hWndDebug, {0, 0});
    for (int y = std::max(0, corner.y - 1); y < s.height; ++y)
        for (int x = std::max(0, corner.x - 1); x < s.width; ++x) s.at(x, y) = 0;
    return s;
}

Shots programScreens(plat::FaceSource* faces) {
    plat::useFaceSource(faces);
    Shots shots;
    qbxtest::PtyPair pty;
    EXPECT_TRUE(pty.ok());
    pty.holdSlave();
    for (const char* port : {"COM1", "COM2", "COM3", "COM4"}) plat::setPortDevice(port, pty.slavePath().c_str());
    qbxtest::HeadlessSession session;
    ResetStateMachine();
    qbxtest::resetRings();
    optionsHaveChanged = 0;
    EXPECT_TRUE(StartQuillbex());
    const std::string text = terminalText();
    InsertConsole(reinterpret_cast<const uint8_t*>(text.data()), int16_t(text.size()));
    session.pump();
    shots.terminal = shotOf(session);
    SetState(ST_ENTER);
    session.pump();
    shots.entry = shotOf(session);
    SetState(ST_PLAY);
    PrintMessage("Klingons are at war with you. \xC4rger \xFC\xE9\xE5");
    session.pump();
    shots.play = shotOf(session);
    if (hWndMain) plat::destroyWindow(hWndMain);
    session.pump();
    ResetStateMachine();
    plat::useFaceSource(nullptr);
    return shots;
}

// Faces whose glyphs have no ink: the screen they give shows where the text is.
class Inkless : public plat::FaceSource {
public:
    explicit Inkless(plat::FaceSource& inner) : inner_(inner) {}
    std::unique_ptr<plat::FontFace> open(const plat::FaceRequest& request) override {
        std::unique_ptr<plat::FontFace> face = inner_.open(request);
        return face ? std::make_unique<Face>(std::move(face)) : nullptr;
    }
    std::vector<std::string> families(const char* path) override { return inner_.families(path); }

private:
    struct Face : plat::FontFace {
        explicit Face(std::unique_ptr<plat::FontFace> inner) : inner(std::move(inner)) {}
        const plat::FaceMetrics& metrics() const override { return inner->metrics(); }
        const std::string& file() const override { return inner->file(); }
        bool hasChar(uint32_t c) override { return inner->hasChar(c); }
        plat::GlyphImage render(uint32_t c) override {
            plat::GlyphImage g = inner->render(c);
            std::fill(g.mask.begin(), g.mask.end(), 0);
            return g;
        }
        std::unique_ptr<plat::FontFace> inner;
    };
    plat::FaceSource& inner_;
};

int differing(const plat::Surface& a, const plat::Surface& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
    return n;
}

TEST(BakedScreen, EqualsTheFreeTypeScreenPixelForPixel) {
    std::string config = (std::filesystem::temp_directory_path() / "qbxfontsXXXXXX").string();
    ASSERT_NE(mkdtemp(config.data()), nullptr);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    std::unique_ptr<plat::BakedFaces> baked = plat::loadBakedFaces(QBX_BIN_DIR "/fonts.dat");
    Inkless inkless(*baked);
    const Shots desktop = programScreens(nullptr);
    const Shots web = programScreens(baked.get());
    const Shots blank = programScreens(&inkless);
    struct Screens {
        const char* name;
        const plat::Surface &desktop, &web, &blank;
    } screens[] = {{"terminal", desktop.terminal, web.terminal, blank.terminal},
                   {"entry", desktop.entry, web.entry, blank.entry},
                   {"play", desktop.play, web.play, blank.play}};
    for (const Screens& s : screens) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.desktop.width, 640);
        EXPECT_GT(differing(s.desktop, s.blank), 300);
        EXPECT_EQ(differing(s.desktop, s.web), 0);
    }
    std::filesystem::remove_all(config);
}

}  // namespace
