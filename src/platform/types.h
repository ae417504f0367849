// Basic value types shared by every part of the platform layer.
#pragma once
#include <cstdint>

namespace plat {

// 0x00RRGGBB
using Color = uint32_t;
constexpr Color rgb(uint8_t r, uint8_t g, uint8_t b) { return (Color(r) << 16) | (Color(g) << 8) | b; }
constexpr uint8_t redOf(Color c) { return uint8_t(c >> 16); }
constexpr uint8_t greenOf(Color c) { return uint8_t(c >> 8); }
constexpr uint8_t blueOf(Color c) { return uint8_t(c); }

struct Point { int x = 0, y = 0; };
struct Size { int cx = 0, cy = 0; };

// Right and bottom are exclusive.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};
Rect intersect(const Rect& a, const Rect& b);
Rect unite(const Rect& a, const Rect& b);

// The logical screen every window is composed onto.
constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 480;

// Mouse word-parameter bits: buttons and modifier keys held.
constexpr uint16_t MouseLeft = 0x0001;
constexpr uint16_t MouseRight = 0x0002;
constexpr uint16_t MouseShift = 0x0004;
constexpr uint16_t MouseCtrl = 0x0008;
constexpr uint16_t MouseMiddle = 0x0010;

// Pack and unpack the long parameter of mouse messages: low word x, high word y.
constexpr int32_t packXY(int x, int y) { return int32_t((uint32_t(uint16_t(y)) << 16) | uint16_t(x)); }
constexpr int16_t lowWord(int32_t l) { return int16_t(uint32_t(l) & 0xFFFF); }
constexpr int16_t highWord(int32_t l) { return int16_t(uint32_t(l) >> 16); }

}  // namespace plat
