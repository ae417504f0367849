// Surfaces through PNG files and back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/png.h"

using namespace plat;

namespace {

std::string tempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("qbx_draw_") + name)).string();
}

TEST(Png, RoundTripKeepsEveryPixel) {
    Surface s(37, 11);
    // With x up to 36 and y up to 10, x * 7 ends at 252 and y * 23 at 230, so no channel wraps.
    // Red follows x and green follows y, so swapped channels or a shifted row would change the
    // pixels.
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) s.at(x, y) = rgb(uint8_t(x * 7), uint8_t(y * 23), uint8_t(x ^ y));
    const std::string path = tempPath("roundtrip.png");
    ASSERT_TRUE(savePng(s, path.c_str()));
    // A different size and colour to start with, so the comparison proves that loadPng replaced
    // both the dimensions and the pixels.
    Surface back(1, 1, 0xABCDEF);
    ASSERT_TRUE(loadPng(path.c_str(), back));
    EXPECT_EQ(back.width, 37);
    EXPECT_EQ(back.height, 11);
    EXPECT_EQ(back.pixels, s.pixels);
    std::remove(path.c_str());
}

TEST(Png, FailuresLeaveTheSurfaceAlone) {
    Surface s(2, 2, 0x010203);
    const std::string notPng = QBX_SOURCE_DIR "/CMakeLists.txt";
    EXPECT_FALSE(loadPng(notPng.c_str(), s));
    EXPECT_FALSE(loadPng(tempPath("missing.png").c_str(), s));
    // The surface has been through two failed loads by now; a loader that resized or cleared it
    // before decoding would show here.
    EXPECT_EQ(s.width, 2);
    EXPECT_EQ(s.pixels[3], 0x010203u);
    EXPECT_FALSE(savePng(Surface(), tempPath("empty.png").c_str()));
    EXPECT_FALSE(savePng(s, tempPath("no-such-dir/x.png").c_str()));
}

}  // namespace
