// The options record: layout, defaults, preference files, the profile entry
// and the message boxes of New, Open, Save and Save As.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hosts/headless_host.h"
#include "platform/app.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/window.h"
#include "settings/options.h"

namespace optionstest {
extern std::vector<std::string> traceLines;
extern int keyTypeInits;

namespace {
namespace fs = std::filesystem;

plat::HeadlessHost& headless() {
    static bool started = [] {
        plat::AppOptions opts;
        opts.headless = true;
        return plat::startPlatform(opts);
    }();
    EXPECT_TRUE(started);
    return *dynamic_cast<plat::HeadlessHost*>(plat::host());
}

std::vector<uint8_t> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> recordBytes() {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&options);
    return std::vector<uint8_t>(p, p + sizeof options);
}

// Answers the modal boxes and dialogs as they open, one planned answer per
// window: a timer, run by their modal loops, types the keys into each new one.
std::vector<std::vector<plat::HostEvent>> plannedAnswers;
size_t answersGiven = 0;
plat::Wnd* answered = nullptr;
char answeredCaption[64];

void answerOpenDialog(plat::Wnd*, uint16_t, uint16_t, uint32_t) {
    plat::Wnd* dlg = plat::activeDialog();
    if (!dlg || answersGiven >= plannedAnswers.size()) return;
    char caption[64];
    plat::windowText(dlg, caption, sizeof caption);
    if (dlg == answered && std::strcmp(caption, answeredCaption) == 0) return;
    answered = dlg;
    std::strcpy(answeredCaption, caption);
    for (const plat::HostEvent& ev : plannedAnswers[answersGiven]) headless().push(ev);
    ++answersGiven;
}

plat::HostEvent keyDown(uint16_t key) {
    plat::HostEvent ev;
    ev.type = plat::HostEvent::KeyDown;
    ev.key = key;
    return ev;
}
std::vector<plat::HostEvent> keys(std::initializer_list<uint16_t> codes) {
    std::vector<plat::HostEvent> out;
    for (uint16_t k : codes) out.push_back(keyDown(k));
    return out;
}
void plan(std::vector<plat::HostEvent> events) { plannedAnswers.push_back(std::move(events)); }
void answerYes() { plan(keys({plat::KeyReturn})); }  // the default button
void answerNo() { plan(keys({plat::KeyTab, plat::KeyReturn})); }
void answerCancel() { plan(keys({plat::KeyEscape})); }
void answerOk() { plan(keys({plat::KeyReturn})); }
void chooseFile(const fs::path& p) {
    std::vector<plat::HostEvent> events;
    for (char c : p.string()) {
        plat::HostEvent ev;
        ev.type = plat::HostEvent::Text;
        ev.ch = c;
        events.push_back(ev);
    }
    events.push_back(keyDown(plat::KeyReturn));
    plan(events);
}
// True when every planned answer went to a window of its own.
bool allAnswered() {
    bool all = answersGiven == plannedAnswers.size();
    plannedAnswers.clear();
    answersGiven = 0;
    answered = nullptr;
    return all;
}

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless();
        char pattern[] = "/tmp/qbxoptXXXXXX";
        dir = mkdtemp(pattern);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        std::memset(&options, 0, sizeof options);
        traceLines.clear();
        InitOptions();
        driver = plat::setTimer(nullptr, 0, 20, answerOpenDialog);
        allAnswered();
    }
    void TearDown() override {
        plat::killTimer(nullptr, driver);
        plat::HostEvent ev;
        while (headless().pollEvent(ev)) {
        }
        fs::remove_all(dir);
    }
    uint16_t driver = 0;
    void writeProfile(const std::string& value) {
        fs::create_directories(dir / "config" / "quillbex");
        std::ofstream(dir / "config" / "quillbex" / "quillbex.ini") << "[Preference]\nfile=" << value << "\n";
    }
    fs::path dir;
};

TEST_F(OptionsTest, FreshRecordSavesAsTheDocumentedBytes) {
    EXPECT_EQ(optionsHaveChanged, 0);
    EXPECT_EQ(filePath[0], '\0');
    EXPECT_EQ(keyTypeInits, 1);
    const fs::path file = dir / "fresh.prf";
    writeFile(file, {});
    ASSERT_TRUE(LoadOptionsFile(file.c_str()));  // an empty file changes no byte
    SaveOptions();
    const std::vector<uint8_t> bytes = readFile(file);
    ASSERT_EQ(bytes.size(), 1207u);
    for (int k = 0; k < 128; ++k) EXPECT_EQ(bytes[k], k);
    EXPECT_EQ(std::string(bytes.begin() + 256, bytes.begin() + 262), std::string("\x05guest"));
    struct Expect {
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    const Expect fields[] = {
        {128, std::vector<uint8_t>(128, 0)},        // spare0 untouched
        {262, std::vector<uint8_t>(11, 0)},         // name zero-filled
        {273, std::vector<uint8_t>(17, 0)},         // empty password
        {290, {1, 0, 2, 0, 0, 0, 0, 0}},            // COM2, 19200, 1 stop bit, no parity
        {298, {0}},                                 // no modem init
        {553, {'t'}},                               // tone dialling
        {808, {'e', 'l', 'x', 0}},
        {1063, {9, 0, 5, 0}},
        {1067, {0, 0, 6, 0, 0, 0, 5, 0, 0, 0, 1, 0, 4, 0, 6, 0, 6, 0}},
        {1085, std::vector<uint8_t>(22, 0)},        // spare colour slots
        {1107, {1, 0}},
        {1127, {1, 1, 1, 1, 1, 1, 0}},
        {1147, {1, 1, 1, 0}},
        {1167, {1, 1, 1, 1, 1, 1, 0}},
        {1187, {4, 0, 8, 0}},
        {1191, std::vector<uint8_t>(16, 0)},
    };
    for (const Expect& f : fields)
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + long(f.offset), bytes.begin() + long(f.offset + f.bytes.size())),
                  f.bytes)
            << "at offset " << f.offset;
    const std::string phone(reinterpret_cast<const char*>(bytes.data() + 554));
    EXPECT_EQ(phone.size(), 7u);
    EXPECT_EQ(phone.find_first_not_of("0123456789"), std::string::npos);

    // The file holds the password: only its owner may read it.
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(OptionsTest, OpenReadsTheFileOverTheRecord) {
    struct Case {
        size_t size;
        size_t replaced;  // leading bytes of the record that come from the file
    };
    const Case cases[] = {{1207, 1207}, {100, 100}, {1300, 1207}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        InitDefaultOptions();
        const std::vector<uint8_t> before = recordBytes();
        std::vector<uint8_t> content(c.size);
        for (size_t i = 0; i < c.size; ++i) content[i] = uint8_t(i < 128 ? 127 - i : 1);  // all in range
        const fs::path file = dir / ("f" + std::to_string(c.size) + ".prf");
        writeFile(file, content);
        MarkOptionsHaveChanged();
        optionsHaveChanged = 0;  // no question: the record is saved
        ASSERT_TRUE(LoadOptionsFile(file.c_str()));
        const std::vector<uint8_t> after = recordBytes();
        for (size_t i = 0; i < after.size(); ++i)
            ASSERT_EQ(after[i], i < c.replaced ? content[i] : before[i]) << "byte " << i;
        EXPECT_STREQ(filePath, file.c_str());
        EXPECT_EQ(optionsHaveChanged, 0);
    }
    EXPECT_FALSE(LoadOptionsFile((dir / "missing.prf").c_str()));
}

TEST_F(OptionsTest, SaveThenOpenGivesTheSameBytes) {
    const fs::path file = dir / "trip.prf";
    writeFile(file, {});
    ASSERT_TRUE(LoadOptionsFile(file.c_str()));
    options.keyMap['q'] = 't';
    std::strcpy(options.phoneNumber, "t5551234");
    options.colors[COLOR_ROMULAN] = 2;
    options.spare1[3] = 0xAB;
    options.screenUpdateRate = 4;
    MarkOptionsHaveChanged();
    SaveOptions();
    EXPECT_EQ(optionsHaveChanged, 0);
    const std::vector<uint8_t> saved = recordBytes();
    EXPECT_EQ(readFile(file), saved);
    InitDefaultOptions();
    ASSERT_TRUE(LoadOptionsFile(file.c_str()));
    EXPECT_EQ(recordBytes(), saved);
}

TEST_F(OptionsTest, FieldsFromAFileAreBroughtIntoRange) {
    std::vector<uint8_t> content(1207, 0xFF);  // every index field -1, strings without terminator
    content[256] = 200;                        // name length beyond its 16 characters
    const fs::path file = dir / "wild.prf";
    writeFile(file, content);
    ASSERT_TRUE(LoadOptionsFile(file.c_str()));
    EXPECT_EQ(options.keyMap['a'], 'a');
    EXPECT_EQ(options.name.length, 16);
    EXPECT_EQ(options.comPort, 0);
    EXPECT_EQ(options.baudRate, 0);
    EXPECT_EQ(options.stopBits, 0);
    EXPECT_EQ(options.parity, 0);
    EXPECT_EQ(options.screenUpdateRate, 1);
    EXPECT_EQ(options.elxUpdateRate, 1);
    EXPECT_EQ(options.colors[COLOR_UNKNOWN], 0);
    EXPECT_EQ(std::strlen(options.phoneNumber), 254u);
    EXPECT_EQ(std::strlen(options.elxCommand), 254u);
    EXPECT_EQ(std::strlen(options.modemInit), 254u);
    EXPECT_EQ(options.spare1[0], 0xFF);  // carried as it is
}

TEST_F(OptionsTest, ProfileNamesTheFileLoadedAtStart) {
    // The value is read into 40 characters: a longer name is cut to 39.
    const fs::path sub = dir / "p";
    fs::create_directories(sub);
    std::string cut = sub.string() + "/";
    while (cut.size() < 39) cut += 'x';
    const std::string full = cut + "tail.prf";
    writeFile(cut, std::vector<uint8_t>(10, 'c'));
    writeFile(full, std::vector<uint8_t>(10, 'f'));
    writeProfile(full);
    InitOptions();
    EXPECT_EQ(options.keyMap[0], 'c');
    EXPECT_EQ(options.keyMap[10], 10);
    EXPECT_EQ(std::string(filePath), cut);

    writeProfile((dir / "gone.prf").string());
    InitOptions();
    EXPECT_EQ(options.keyMap[0], 0);
    EXPECT_EQ(filePath[0], '\0');
}

TEST_F(OptionsTest, NewAfterOpenKeepsTheFile) {
    const fs::path file = dir / "kept.prf";
    std::vector<uint8_t> content(1207, 1);
    writeFile(file, content);
    ASSERT_TRUE(LoadOptionsFile(file.c_str()));
    NewOptions();
    EXPECT_STREQ(filePath, file.c_str());
    EXPECT_EQ(options.keyMap[5], 5);
    SaveOptions();
    EXPECT_EQ(readFile(file), recordBytes());
}

// The confirmation box before New: each answer, with and without a file.
TEST_F(OptionsTest, ChangedOptionsAskBeforeNew) {
    const fs::path file = dir / "cur.prf";
    struct Case {
        const char* name;
        bool haveFile;
        void (*answer)(const fs::path&);
        bool defaultsAfter;
        int16_t flagAfter;
        bool fileHasChange;
    };
    const Case cases[] = {
        {"cancel", true, [](const fs::path&) { answerCancel(); }, false, 1, false},
        {"no", true, [](const fs::path&) { answerNo(); }, true, 0, false},
        {"yes saves to the file", true, [](const fs::path&) { answerYes(); }, true, 0, true},
        {"yes, save as cancelled: stop", false, [](const fs::path&) { answerYes(); answerCancel(); }, false, 1, false},
        {"yes, save as chosen", false, [](const fs::path& f) { answerYes(); chooseFile(f); }, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        InitDefaultOptions();
        filePath[0] = '\0';
        if (c.haveFile) {
            writeFile(file, recordBytes());
            ASSERT_TRUE(LoadOptionsFile(file.c_str()));
        }
        options.keyMap['w'] = 'p';
        MarkOptionsHaveChanged();
        c.answer(file);
        NewOptions();
        EXPECT_TRUE(allAnswered());
        EXPECT_EQ(options.keyMap['w'], c.defaultsAfter ? 'w' : 'p');
        EXPECT_EQ(optionsHaveChanged, c.flagAfter);
        const std::vector<uint8_t> saved = readFile(file);
        EXPECT_EQ(saved.size() > 'w' && saved['w'] == 'p', c.fileHasChange);
    }
}

TEST_F(OptionsTest, SaveWithoutAFileAsksForOne) {
    const fs::path file = dir / "new.prf";
    MarkOptionsHaveChanged();
    answerCancel();
    SaveOptions();  // no current file: Save As, cancelled
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(filePath[0], '\0');
    EXPECT_EQ(optionsHaveChanged, 1);
    EXPECT_TRUE(allAnswered());

    chooseFile(file);
    SaveOptions();
    EXPECT_EQ(readFile(file), recordBytes());
    EXPECT_STREQ(filePath, file.c_str());
    EXPECT_EQ(optionsHaveChanged, 0);

    // Save As forgets the current file first, even when cancelled.
    answerCancel();
    SaveAsOptions();
    EXPECT_EQ(filePath[0], '\0');
}

TEST_F(OptionsTest, OpenThroughTheDialog) {
    const fs::path file = dir / "other.prf";
    std::vector<uint8_t> content(1207, 2);
    writeFile(file, content);
    std::strcpy(options.password.text, "sesame");
    options.password.length = 6;
    MarkOptionsHaveChanged();
    answerCancel();
    OpenOptions();  // the question is cancelled: no dialog, nothing changes
    EXPECT_EQ(optionsHaveChanged, 1);
    EXPECT_EQ(options.keyMap[0], 0);
    EXPECT_TRUE(allAnswered());

    answerNo();
    chooseFile(file);
    OpenOptions();
    EXPECT_EQ(recordBytes(), content);
    EXPECT_STREQ(filePath, file.c_str());
    EXPECT_EQ(optionsHaveChanged, 0);
    EXPECT_TRUE(allAnswered());
    ASSERT_FALSE(traceLines.empty());
    EXPECT_EQ(traceLines.back(), "szTitle=other.prf");
    for (const std::string& line : traceLines) EXPECT_EQ(line.find("sesame"), std::string::npos) << line;
}

TEST_F(OptionsTest, SaveThatCannotWriteKeepsTheFlag) {
    // A file that can be read but whose folder takes no new file.
    const char* readOnly = "/proc/version";
    ASSERT_TRUE(LoadOptionsFile(readOnly));
    MarkOptionsHaveChanged();
    answerOk();  // the error box
    SaveOptions();
    EXPECT_TRUE(allAnswered());
    EXPECT_EQ(optionsHaveChanged, 1);
    EXPECT_STREQ(filePath, readOnly);
}

}  // namespace
}  // namespace optionstest
