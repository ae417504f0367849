// The glyphs baked into fonts.dat by the build against FreeType, which
// baked them: the same glyphs and metrics, the fallback for a request that
// was not baked, and files that are not whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/font.h"
#include "platform/files.h"
#include "platform/font.h"
#include "platform/font_baked.h"
#include "platform/font_faces.h"

using namespace plat;

namespace {

// Each test registers the .FON file, loads the baked faces, then picks the face source for the
// whole process with useFaceSource, where null stands for FreeType. Fonts made through createFont
// take whichever source is set at that moment, so the same request can be opened twice and the two
// results compared. Whether a request was met exactly or by a fallback is read from stderr, which
// stays empty for an exact match. Teardown puts the default source back before the fixture's faces
// are destroyed.
const std::string BakedPath = QBX_BIN_DIR "/fonts.dat";
const std::string Fon = QBX_BIN_DIR "/6x10.FON";

struct Ask {
    std::string name;
    int pixelHeight, weight;
};

// Tests may leave the source switched and Fon registered, since TearDown undoes both.
class Baked : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(addFontFile(Fon.c_str(), "Six By Ten"), 0);
        baked = loadBakedFaces(BakedPath);
        ASSERT_FALSE(baked->fonts().empty()) << "nothing baked in " << BakedPath;
    }
    void TearDown() override {
        useFaceSource(nullptr);
        removeFontFile(Fon.c_str());
    }
    // The source stays in force after the return, so later createFont and systemFont calls use it
    // too.
    Font* open(FaceSource* source, const Ask& r) {
        useFaceSource(source);
        return createFont(r.name.c_str(), r.pixelHeight, r.weight);
    }
    // Opened with the baked faces, and what those said on stderr.
    Font* openBaked(const Ask& r, std::string& said) {
        ::testing::internal::CaptureStderr();
        // GoogleTest allows one stderr capture at a time, so a caller must not have one running
        // here.
        Font* f = open(baked.get(), r);
        said = ::testing::internal::GetCapturedStderr();
        return f;
    }

    // useFaceSource is given a bare pointer to this object, which therefore has to live as long as
    // it is the source.
    std::unique_ptr<BakedFaces> baked;
};

std::string describe(const Ask& r) {
    return r.name + " " + std::to_string(r.pixelHeight) + " px weight " + std::to_string(r.weight);
}

// False for an empty mask as well as for one that is all zeros.
bool hasInk(const GlyphImage& g) {
    for (uint8_t m : g.mask)
        if (m) return true;
    return false;
}

TEST_F(Baked, EveryBakedFontDrawsAsFreeTypeDoes) {
    for (const BakedFont& b : baked->fonts()) {
        const Ask ask{b.request.name, b.request.pixelHeight, b.request.weight};
        SCOPED_TRACE(describe(ask));
        // This font is still drawn from after the next open has switched the source, so the
        // comparison relies on each font keeping the face it was opened with.
        Font* desktop = open(nullptr, ask);
        std::string said;
        Font* web = openBaked(ask, said);
        ASSERT_NE(desktop, nullptr);
        ASSERT_NE(web, nullptr);
        EXPECT_EQ(said, "");
        EXPECT_TRUE(web->face->metrics() == desktop->face->metrics());
        EXPECT_STREQ(fontFile(web), fontFile(desktop));
        // Two blank glyphs would compare equal, so this shows that there is something to compare.
        EXPECT_TRUE(hasInk(fontGlyph(desktop, 'A')));
        std::vector<uint32_t> codes;
        for (uint32_t c = 0; c < uint32_t(BakedCodes); ++c) codes.push_back(c);
        codes.push_back(LackedCode);
        int differing = 0;
        for (uint32_t c : codes)
            if (fontHasChar(web, c) != fontHasChar(desktop, c) || !(fontGlyph(web, c) == fontGlyph(desktop, c)))
                ADD_FAILURE() << "code " << c << (++differing > 5 ? " and more" : "");
        deleteFont(web);
        deleteFont(desktop);
    }
}

// A fallback also yields a font that is not null, so the silent stderr is what proves each request
// was baked.
TEST_F(Baked, EveryFontTheProgramMakesWasBaked) {
    ::testing::internal::CaptureStderr();
    useFaceSource(baked.get());
    CreateAllFonts(nullptr);
    for (Font* f : {hfntSmall6, hfntSmall7, hfntCourierNew8, hfntCourierNew9, hfntTimesNewRoman8, hfntArialBold7,
                    hfnt6x10, systemFont()})
        EXPECT_NE(f, nullptr);
    DeleteAllFonts();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(Baked, ARequestNotBakedTakesTheNearestBakedSizeOfItsFace) {
    struct Case {
        // The served request must itself be baked, which the empty exactSaid confirms. For
        // example, Courier New at 13 and at 40 are both served by the 12 pixel font, and a bold
        // request gets the normal weight.
        Ask asked;
        Ask served;
        bool fonAdded;
    } cases[] = {
        {{"Courier New", 13, WeightNormal}, {"Courier New", 12, WeightNormal}, true},
        {{"courier new", 40, WeightNormal}, {"Courier New", 12, WeightNormal}, true},
        {{"Courier New", 12, WeightBold}, {"Courier New", 12, WeightNormal}, true},
        {{"Arial", 2, WeightNormal}, {"Arial", 9, WeightNormal}, true},
        {{"Six By Ten", 20, WeightNormal}, {"Six By Ten", 13, WeightNormal}, true},
        {{"No Such Face", 12, WeightNormal}, {"Courier New", 12, WeightNormal}, true},
        // Without its file the face is gone, as on the desktop.
        {{"Six By Ten", 13, WeightNormal}, {"System", 13, WeightBold}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(describe(k.asked));
        if (!k.fonAdded) removeFontFile(Fon.c_str());
        std::string said, exactSaid;
        Font* fallback = openBaked(k.asked, said);
        Font* exact = openBaked(k.served, exactSaid);
        ASSERT_NE(fallback, nullptr);
        ASSERT_NE(exact, nullptr);
        EXPECT_EQ(exactSaid, "");
        EXPECT_NE(said.find("no baked font \"" + k.asked.name + "\""), std::string::npos) << said;
        // The first newline is the last character, so exactly one line was written. An empty
        // string would pass too, as npos equals size() - 1 when the size is 0; the check before
        // this one rules that out.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        EXPECT_TRUE(fallback->face->metrics() == exact->face->metrics());
        EXPECT_STREQ(fontFile(fallback), fontFile(exact));
        for (uint32_t c : {uint32_t('A'), uint32_t('g'), LackedCode})
            EXPECT_TRUE(fontGlyph(fallback, c) == fontGlyph(exact, c));
        deleteFont(fallback);
        deleteFont(exact);
        // Registered again so that teardown finds the file as SetUp left it.
        if (!k.fonAdded) addFontFile(Fon.c_str(), "Six By Ten");
    }
    useFaceSource(baked.get());
    // A height of zero gives no font at all, not the nearest size.
    EXPECT_EQ(createFont("Arial", 0), nullptr);
}

TEST_F(Baked, AddedFilesAreKnownByTheirName) {
    useFaceSource(baked.get());
    // The directory differs from that of Fon, yet the file is accepted and yields one face.
    EXPECT_EQ(addFontFile("elsewhere/6x10.FON", "Six By Ten"), 1);
    EXPECT_EQ(addFontFile(QBX_BIN_DIR "/SHIP.DLL"), 0);
    std::string said;
    Font* f = openBaked({"Six By Ten", 13, WeightNormal}, said);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(said, "");
    EXPECT_STREQ(fontFile(f), Fon.c_str());  // the first file added under the name
    deleteFont(f);
    removeFontFile("elsewhere/6x10.FON");
}

TEST_F(Baked, AFileThatIsNotWholeGivesNoFaces) {
    std::vector<uint8_t> whole;
    ASSERT_TRUE(readWholeFile(BakedPath.c_str(), whole));
    std::vector<uint8_t> otherMagic = whole, longer = whole;
    otherMagic[7] ^= 1;
    longer.push_back(0);
    const std::vector<std::vector<uint8_t>> damaged = {
        {}, otherMagic, longer,
        {whole.begin(), whole.begin() + 8},
        {whole.begin(), whole.begin() + long(whole.size() / 2)},
        {whole.begin(), whole.end() - 1},
    };
    // The untouched bytes load, so the refusals that follow come from the damage alone.
    EXPECT_TRUE(BakedFaces().load(whole));
    for (const std::vector<uint8_t>& data : damaged) {
        SCOPED_TRACE(data.size());
        BakedFaces faces;
        EXPECT_FALSE(faces.load(data));
    }
    // Cut short in a buffer that still holds the rest: reading stops at the
    // cut, so the font it falls in lacks the glyphs past it.
    std::vector<uint8_t> cut = whole;
    // Shrinking a vector keeps its storage, so a reader that ran past size() would find the old
    // bytes there and come back with a full font.
    cut.resize(whole.size() / 2);
    BakedFaces halfRead;
    EXPECT_FALSE(halfRead.load(cut));
    // Fonts read before the cut are kept even though load returned false; back() also needs at
    // least one.
    ASSERT_FALSE(halfRead.fonts().empty());
    // A full font has a glyph for each code below BakedCodes and one more for LackedCode.
    EXPECT_LT(halfRead.fonts().back().glyphs.size(), size_t(BakedCodes + 1));
    ::testing::internal::CaptureStderr();
    std::unique_ptr<BakedFaces> none = loadBakedFaces(QBX_BIN_DIR "/no-such-fonts.dat");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no-such-fonts.dat holds no baked fonts"), std::string::npos) << said;
    // A missing file still gives a usable object, one that answers requests with null.
    EXPECT_EQ(none->open(FaceRequest{"Arial", 9, WeightNormal, {}}), nullptr);
    useFaceSource(none.get());
    EXPECT_EQ(createFont("Arial", 9), nullptr);
    EXPECT_EQ(systemFont(), nullptr);
}

}  // namespace
