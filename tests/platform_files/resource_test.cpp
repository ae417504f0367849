// The resource registries and picture libraries of concatenated XBM text.
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/draw.h"
#include "platform/files.h"
#include "platform/resource.h"

namespace {

// Two pictures, with the comments, hot spot and trailing comma XBM editors write.
const char* const GoodLibrary =
    "/* made by hand */\n"
    "#define SHIP000_width 10\n#define SHIP000_height 2\n"
    "static unsigned char SHIP000_bits[] = {\n   0x01, 0x02, 0xff, 0x03, };\n"
    "#define Arrow_width 3\n#define Arrow_height 3\n#define Arrow_x_hot 1\n#define Arrow_y_hot 1\n"
    "static const unsigned char Arrow_bits[] = { 0x02, 0x07, 0x02 };\n"
    "#define Dot_width 1\n#define Dot_height 1\nstatic char Dot_bits[] = { 0x01 };\n";

// mkstemp creates the file and completes its name in tmpl. The name is returned as a copy, and
// removing the file is left to the caller, here the destructor of Loaded.
std::string writeLibrary(const std::string& text) {
    char tmpl[] = "/tmp/qbx_lib_XXXXXX";
    int fd = mkstemp(tmpl);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    close(fd);
    return tmpl;
}

struct Loaded {
    explicit Loaded(const std::string& text) : path(writeLibrary(text)), lib(plat::loadLibrary(path.c_str())) {}
    ~Loaded() {
        // lib is null for a file that was refused, and it is passed on all the same, so
        // freeLibrary has to accept null.
        plat::freeLibrary(lib);
        unlink(path.c_str());
    }
    // Must stay declared before lib: members are initialised in the order of declaration, and the
    // initialiser of lib reads path.
    std::string path;
    plat::Module* lib;
};

// A set bit of the XBM data comes out as white in the bitmap's surface, a clear bit as something
// else.
bool isSet(const plat::Bitmap* bm, int x, int y) { return bm->surface.at(x, y) == 0xFFFFFF; }

TEST(Library, GoodFileGivesEveryPictureByNameInAnyCase) {
    Loaded l(GoodLibrary);
    ASSERT_NE(l.lib, nullptr);
    plat::Bitmap* ship = plat::loadBitmap(l.lib, "ship000");
    ASSERT_NE(ship, nullptr);
    EXPECT_TRUE(ship->mono);
    // Ten pixels take two bytes a row with the lowest bit leftmost, so bit 1 of the second byte,
    // 0x02, is x 8 + 1 = 9. The upper six bits of that byte lie outside the picture.
    EXPECT_EQ(plat::bitmapSize(ship).cx, 10);
    EXPECT_EQ(plat::bitmapSize(ship).cy, 2);
    // Row 0: 0x01 0x02 -> x 0 and x 9; row 1: 0xff 0x03 -> x 0..9.
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(isSet(ship, x, 0), x == 0 || x == 9) << x;
        EXPECT_TRUE(isSet(ship, x, 1)) << x;
    }
    plat::Bitmap* arrow = plat::loadBitmap(l.lib, "ARROW");
    ASSERT_NE(arrow, nullptr);
    // Arrow is three pixels wide and takes one byte a row: 0x02 sets x 1 in row 0, and 0x07 sets x
    // 0 to 2 in row 1.
    EXPECT_TRUE(isSet(arrow, 1, 0) && !isSet(arrow, 0, 0) && isSet(arrow, 0, 1));
    plat::Bitmap* dot = plat::loadBitmap(l.lib, "dot");
    ASSERT_NE(dot, nullptr);
    EXPECT_TRUE(isSet(dot, 0, 0));
    // The bitmaps are the caller's to delete, apart from the library itself, which l frees at the
    // end of the test.
    plat::deleteBitmap(dot);
    EXPECT_EQ(plat::loadBitmap(l.lib, "SHIP001"), nullptr);
    plat::deleteBitmap(ship);
    plat::deleteBitmap(arrow);
}

TEST(Library, MalformedFilesAreRefused) {
    const std::string good = GoodLibrary;
    // The truncated texts are cut from the good one: inside Arrow's list, after "0xf", and before
    // the final semicolon. The first of these still contains all of SHIP000, so one whole picture
    // does not save a broken file. For the byte counts, 10 x 2 needs two bytes a row, 4 in all,
    // and 8 x 2 needs 2; both texts give 3.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"truncated in the bits", good.substr(0, good.find("0x07"))},
        {"truncated in a number", good.substr(0, good.find("0xff") + 3)},
        {"missing the closing semicolon", good.substr(0, good.size() - 2)},
        {"one byte too few", "#define a_width 10\n#define a_height 2\nstatic unsigned char a_bits[] = { 1, 2, 3 };\n"},
        {"one byte too many",
         "#define a_width 8\n#define a_height 2\nstatic unsigned char a_bits[] = { 1, 2, 3 };\n"},
        {"byte over 255", "#define a_width 8\n#define a_height 1\nstatic unsigned char a_bits[] = { 0x100 };\n"},
        {"zero width", "#define a_width 0\n#define a_height 1\nstatic unsigned char a_bits[] = { };\n"},
        {"huge size", "#define a_width 99999999999\n#define a_height 99999999999\nstatic unsigned char a_bits[] = { 1 };\n"},
        {"names differ", "#define a_width 8\n#define b_height 1\nstatic unsigned char a_bits[] = { 1 };\n"},
        {"bits of another name", "#define a_width 8\n#define a_height 1\nstatic unsigned char b_bits[] = { 1 };\n"},
        {"trailing garbage", good + "int main() {}\n"},
    };
    for (const auto& c : cases) {
        // Made anew in each pass, so its destructor removes the temporary file before the next
        // case writes one.
        Loaded l(c.text);
        EXPECT_EQ(l.lib, nullptr) << c.what;
    }
    EXPECT_EQ(plat::loadLibrary("/tmp/qbx_no_such_library.dll"), nullptr);
}

TEST(Library, RelativeNameLiesBesideTheExecutable) {
    // The file goes into the folder shared by the test programs, so the process id keeps two runs
    // at the same time apart.
    std::string name = "qbx_test_lib_" + std::to_string(getpid()) + ".dll";
    std::string path = plat::programDir() + "/" + name;
    ASSERT_TRUE(plat::writeFileReplacing(path.c_str(), GoodLibrary, std::string(GoodLibrary).size()));
    plat::Module* lib = plat::loadLibrary(name.c_str());
    // Removed before the checks, because a failing ASSERT leaves the test at once. The lookup
    // further down also shows that a loaded library no longer needs its file.
    unlink(path.c_str());
    ASSERT_NE(lib, nullptr);
    plat::Bitmap* bm = plat::loadBitmap(lib, "Ship000");
    EXPECT_NE(bm, nullptr);
    plat::deleteBitmap(bm);
    plat::freeLibrary(lib);
}

TEST(Registry, LookupsIgnoreCaseAndUnknownNamesGiveNull) {
    // Static, as are the other tables here: the registries hand back the very addresses they were
    // given, so the data must outlive the registration. With one byte a row, 0x05 sets x 0 and x 2
    // in row 0, and row 1 stays clear.
    static const uint8_t bits[] = {0x05, 0x00};
    plat::registerBitmap("TestPicture", 3, 2, bits);
    plat::Bitmap* bm = plat::loadBitmap(plat::programModule(), "testPICTURE");
    ASSERT_NE(bm, nullptr);
    EXPECT_TRUE(isSet(bm, 0, 0) && !isSet(bm, 1, 0) && isSet(bm, 2, 0) && !isSet(bm, 0, 1));
    plat::deleteBitmap(bm);
    EXPECT_EQ(plat::loadBitmap(plat::programModule(), "NoSuchPicture"), nullptr);
    // A null module finds nothing, even for a name that is registered; it is no shorthand for the
    // program's own module.
    EXPECT_EQ(plat::loadBitmap(nullptr, "TestPicture"), nullptr);

    static const plat::AccelDef accel[] = {{'q', 101}, {'x', 102}};
    plat::registerAccelerators("TestAccel", accel, 2);
    // A value no lookup gives, so the checks prove that count is written both times: 2 for a known
    // name and 0 for an unknown one.
    int count = -1;
    EXPECT_EQ(plat::findAccelerators("testaccel", &count), accel);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(plat::findAccelerators("other", &count), nullptr);
    EXPECT_EQ(count, 0);

    // registerMenu gets no count, unlike registerAccelerators, so the End entry has to close the
    // table.
    static const plat::MenuItemDef menu[] = {{plat::MenuKind::Item, 101, "&New"}, {plat::MenuKind::End, 0, nullptr}};
    plat::registerMenu("TestMenu", menu);
    EXPECT_EQ(plat::findMenu("testmenu"), menu);
    EXPECT_EQ(plat::findMenu("OtherMenu"), nullptr);

    static const plat::DialogTemplate tmpl{"T", 0, 0, 10, 10, nullptr, 0};
    plat::registerDialog("TestDialog", &tmpl);
    EXPECT_EQ(plat::findDialog("TESTDIALOG"), &tmpl);
    EXPECT_EQ(plat::findDialog(nullptr), nullptr);

    static const uint8_t mask[] = {0xFF, 0xFF};
    plat::registerCursor("TestCursor", 3, 2, bits, mask, 1, 1);
    const plat::CursorDef* cur = plat::findCursor("testcursor");
    ASSERT_NE(cur, nullptr);
    // Compared by address: the cursor refers to the caller's mask and holds no copy of it.
    EXPECT_EQ(cur->mask, mask);
    EXPECT_EQ(cur->hotX, 1);
}

}  // namespace
