// The warning line on the screen: what it shows, and for how long of play
// time, with the headless clock driving the client's timer.
#include <string>

#include "text/client_fixture.h"
#include "text/screen_text.h"

namespace {

using qbxtext::Bytes;
using qbxtext::WarningTop;
using qbxtext::WarningWidth;

Bytes WarningPacket(const std::string& text) {
    Bytes out{0xE9, uint8_t(text.size())};
    for (char c : text) out.push_back(uint8_t(c));
    return out;
}

class WarningLine : public qbxtext::ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        Play();
        Advance(10);  // one tick, so the next one measures from now
    }

    // The line as it should look: red, with the text centred and raised by three pixels.
    plat::Surface Expected(const std::string& text) {
        plat::Dc* mem = plat::createMemoryDc(nullptr);
        plat::Bitmap* bm = qbxtext::ColorBitmap(WarningWidth, 9);
        plat::selectBitmap(mem, bm);
        plat::fillRect(mem, {0, 0, WarningWidth, 9}, BrushTable[RED]);
        plat::selectFont(mem, hfntCourierNew8);
        plat::setTextColor(mem, ColorTable[WHITE]);
        plat::setBkColor(mem, ColorTable[BLACK]);
        plat::Size size = plat::textExtent(mem, text.data(), int(text.size()));
        plat::textOut(mem, (WarningWidth - size.cx) / 2, -3, text.data(), int(text.size()));
        plat::Surface copy = *plat::dcSurface(mem);
        plat::deleteDc(mem);
        plat::deleteBitmap(bm);
        return copy;
    }
    bool Shows(const std::string& text) { return qbxtext::Mismatches(Screen(), 0, WarningTop, Expected(text)) == 0; }
    bool Empty() { return qbxtext::CountNot(Screen(), {0, WarningTop, WarningWidth, WarningTop + 9}, ColorTable[RED]) == 0; }
};

TEST_F(WarningLine, EmptyTextShowsNothing) {
    const uint8_t empty[] = {0};
    Warning(empty);
    Pump();
    EXPECT_TRUE(Empty());
    WarningCstr("");
    Pump();
    EXPECT_TRUE(Empty());
}

TEST_F(WarningLine, TextStaysThreeSecondsOfPlay) {
    WarningCstr("Shields down");
    Pump();
    EXPECT_FALSE(Empty());
    EXPECT_TRUE(Shows("Shields down"));
    Advance(1500);
    Advance(1500);
    EXPECT_TRUE(Shows("Shields down"));
    Advance(10);
    EXPECT_TRUE(Empty());
}

TEST_F(WarningLine, NewTextRestartsTheTime) {
    WarningCstr("first");
    Advance(2000);
    WarningCstr("second");
    Pump();
    EXPECT_TRUE(Shows("second"));
    Advance(3000);
    EXPECT_TRUE(Shows("second"));
    Advance(10);
    EXPECT_TRUE(Empty());
}

TEST_F(WarningLine, RelayWarningsAreCutToEightyCharacters) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += char('A' + i % 26);
    Receive(WarningPacket(text));
    EXPECT_TRUE(Shows(text.substr(0, 80)));
    WarningCstr(text.c_str());
    Pump();
    EXPECT_TRUE(Shows(text.substr(0, 80)));
}

TEST_F(WarningLine, RelayWarningIsShown) {
    Receive(WarningPacket("Planet under attack"));
    EXPECT_TRUE(Shows("Planet under attack"));
}

// Outside play the timer leaves the text alone: its three seconds start with play.
class WarningOutsidePlay : public WarningLine {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        SetState(ST_ENTER);
        Advance(10);
    }
};

TEST_F(WarningOutsidePlay, TextWaitsForPlay) {
    WarningCstr("Hit by torpedo");
    Advance(5000);
    Advance(5000);
    SetState(ST_DEAD);
    Advance(5000);
    Play();
    EXPECT_TRUE(Shows("Hit by torpedo"));
    Advance(2990);
    EXPECT_TRUE(Shows("Hit by torpedo"));
    Advance(20);
    EXPECT_TRUE(Empty());
}

}  // namespace
