// The options record: layout, defaults, preference files, the profile entry
// and the message boxes and file dialogs of New, Open, Save and Save As.
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "hosts/headless_host.h"
#include "platform/dialog.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/window.h"
#include "settings/options.h"
#include "shell/quillbex.h"
#include "support/calls.h"
#include "support/events.h"
#include "support/trace.h"

namespace optionstest {

namespace {
namespace fs = std::filesystem;

constexpr uint16_t FileNameEdit = 1152;  // the name field of the file dialogs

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

std::string controlText(plat::Wnd* dlg, uint16_t id) {
    char buf[256];
    plat::dlgItemText(dlg, id, buf, sizeof buf);
    return buf;
}

// What the next box or dialog must be, and the input that answers it.
struct Answer {
    std::string caption;
    const char* text;  // a box's message; null for a file dialog
    bool owned;        // owned by the main window rather than by nobody
    std::function<void(plat::Wnd*)> input;
};

// A headless host whose idle waits, which only the modal loops of boxes and
// dialogs reach here, answer the open one with the next planned answer. A
// window nobody planned for is a failure and gets Escape; one that stays
// open after it ends the loop with the quit message, so no test can hang.
class AnswerHost : public plat::HeadlessHost {
public:
    void wait(const int*, int, uint32_t) override {
        plat::Wnd* dlg = plat::activeDialog();
        if (!dlg) return;
        char caption[64];
        plat::windowText(dlg, caption, sizeof caption);
        if (dlg == closed_) {
            ADD_FAILURE() << "\"" << caption << "\" would not close";
            plat::postQuitMessage(1);
            return;
        }
        if (answers.empty()) {
            ADD_FAILURE() << "unplanned \"" << caption << "\": " << controlText(dlg, plat::NoId);
            closed_ = dlg;
            plat::HostEvent esc;
            esc.type = plat::HostEvent::KeyDown;
            esc.key = plat::KeyEscape;
            push(esc);
            return;
        }
        Answer a = std::move(answers.front());
        answers.pop_front();
        EXPECT_EQ(caption, a.caption);
        if (a.text) {
            EXPECT_EQ(controlText(dlg, plat::NoId), a.text);
        }
        EXPECT_EQ(plat::parentOf(dlg), a.owned ? hWndMain : nullptr) << caption;
        a.input(dlg);
    }
    // Planned answers that no window took.
    size_t unused() const { return answers.size(); }
    void forget() {
        answers.clear();
        closed_ = nullptr;
    }

    std::deque<Answer> answers;

private:
    plat::Wnd* closed_ = nullptr;
};

AnswerHost host;

void clickButton(plat::Wnd* dlg, uint16_t id) {
    plat::Wnd* button = plat::dlgItem(dlg, id);
    ASSERT_NE(button, nullptr) << "button " << id;
    plat::Rect r = plat::clientRect(button);
    plat::Point p = plat::clientToScreen(button, plat::Point{r.width() / 2, r.height() / 2});
    host.push(qbxtest::mouseEvent(plat::HostEvent::MouseMove, p.x, p.y));
    for (const plat::HostEvent& ev : qbxtest::mouseClick(p.x, p.y)) host.push(ev);
}

const char* const Changed = "Options have changed.  Save?";
const char* const CannotCreate = "Error:  _lcreate() can not create file.";
const char* const CannotOpen = "_lopen() Can Not Open File";

void expectQuestion(uint16_t button) {
    host.answers.push_back({"Warning!", Changed, true, [button](plat::Wnd* d) { clickButton(d, button); }});
}
void expectError(const char* caption, const char* text) {
    host.answers.push_back({caption, text, false, [](plat::Wnd* d) { clickButton(d, plat::IdOk); }});
}
void expectFileDialog(const char* caption, const fs::path& choice) {
    host.answers.push_back({caption, nullptr, true, [choice](plat::Wnd* d) {
                                plat::setDlgItemText(d, FileNameEdit, choice.c_str());
                                clickButton(d, plat::IdOk);
                            }});
}
void expectFileDialogCancelled(const char* caption) {
    host.answers.push_back({caption, nullptr, true, [](plat::Wnd* d) { clickButton(d, plat::IdCancel); }});
}

// A file that exists but that no one can open: a socket.
void makeSocket(const fs::path& p) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(p.string().size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, p.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
}

int32_t mainProc(plat::Wnd* wnd, uint16_t msg, uint16_t wParam, int32_t lParam) {
    return plat::defWindowProc(wnd, msg, wParam, lParam);
}

class OptionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        plat::registerClass(plat::WndClass{"OptionsTestMain", mainProc, nullptr, plat::stockBrush(plat::Stock::GreyBrush)});
    }
    void SetUp() override {
        plat::setHost(&host);
        host.forget();
        hWndMain = plat::createWindow("OptionsTestMain", "Quillbex", plat::StyleVisible, 0, 0, plat::ScreenWidth,
                                      plat::ScreenHeight, nullptr, nullptr, nullptr);
        ASSERT_NE(hWndMain, nullptr);
        char pattern[] = "/tmp/qbxoptXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        std::memset(&options, 0, sizeof options);
        qbxtest::traceLines().clear();
        qbxtest::calls().clear();
        optionsHaveChanged = 0;  // as at program start
        InitOptions();
    }
    void TearDown() override {
        EXPECT_EQ(host.unused(), 0u) << "planned answers no window took";
        host.forget();
        plat::destroyWindow(hWndMain);
        hWndMain = nullptr;
        plat::Message msg;
        while (plat::peekMessage(&msg, true)) {
        }
        plat::setHost(nullptr);
        fs::remove_all(dir);
    }
    void writeProfile(const std::string& value) {
        fs::create_directories(dir / "config" / "quillbex");
        std::ofstream(dir / "config" / "quillbex" / "quillbex.ini") << "[Preference]\nfile=" << value << "\n";
    }
    fs::path dir;
};

TEST_F(OptionsTest, FreshRecordSavesAsTheDocumentedBytes) {
    EXPECT_EQ(optionsHaveChanged, 0);
    EXPECT_EQ(filePath[0], '\0');
    EXPECT_EQ(qbxtest::countOf("InitDefaultKeyType"), 1);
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

// A record whose every field lies in its range and differs from the default.
std::vector<uint8_t> validOtherRecord() {
    Options o;
    std::memset(&o, 1, sizeof o);
    for (int k = 0; k < 128; ++k) o.keyMap[k] = uint8_t(127 - k);
    o.comPort = 3;
    o.baudRate = 0;
    o.stopBits = 2;
    o.parity = 1;
    o.modemInit[254] = o.phoneNumber[254] = o.elxCommand[254] = '\0';
    o.screenUpdateRate = 3;
    o.elxUpdateRate = 2;
    for (int slot = 0; slot <= COLOR_UNKNOWN; ++slot) o.colors[slot] = 7;
    o.torpClickKey = 8;
    o.phaserClickKey = 4;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&o);
    return std::vector<uint8_t>(p, p + sizeof o);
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
        std::vector<uint8_t> content = validOtherRecord();
        content.resize(c.size, 0x55);
        const fs::path file = dir / (std::to_string(c.size) + ".prf");
        writeFile(file, content);
        MarkOptionsHaveChanged();
        ASSERT_TRUE(LoadOptionsFile(file.c_str()));
        const std::vector<uint8_t> after = recordBytes();
        for (size_t i = 0; i < after.size(); ++i)
            ASSERT_EQ(after[i], i < c.replaced ? content[i] : before[i]) << "byte " << i;
        EXPECT_STREQ(filePath, file.c_str());
        EXPECT_EQ(optionsHaveChanged, 0);
    }
    // Neither a missing file nor a folder becomes the current file.
    const std::string current = filePath;
    for (const fs::path& p : {dir / "missing.prf", dir}) {
        EXPECT_FALSE(LoadOptionsFile(p.c_str())) << p;
        EXPECT_EQ(filePath, current);
    }
}

TEST_F(OptionsTest, SaveThenOpenGivesTheSameBytes) {
    const fs::path file = dir / "trip.prf";
    writeFile(file, {});
    ASSERT_TRUE(LoadOptionsFile(file.c_str()));
    options.keyMap[uint8_t('q')] = 't';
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

// A save never truncates the old file in place: the new one is written
// beside it and renamed over it, private to the user whatever the old mode.
TEST_F(OptionsTest, SaveReplacesTheFileWhole) {
    const fs::path file = dir / "keep.prf";
    const std::vector<uint8_t> old(1207, 3);
    writeFile(file, old);
    fs::permissions(file, fs::perms(0644));
    const fs::path oldLink = dir / "old-link";
    fs::create_hard_link(file, oldLink);
    ASSERT_TRUE(LoadOptionsFile(file.c_str()));
    options.keyMap[0] = 9;
    SaveOptions();
    EXPECT_EQ(readFile(file), recordBytes());
    EXPECT_EQ(readFile(oldLink), old) << "the old file was written over in place";
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0600));
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "keep.prf" || name.rfind("keep.prf", 0) != 0) << "a temporary was left: " << name;
    }
}

// Saving through a link, absolute, relative or in a chain, writes the file
// it names and leaves the links as they were.
TEST_F(OptionsTest, SaveThroughALinkWritesItsTarget) {
    fs::create_directories(dir / "real");
    struct Case {
        fs::path link, target;
        std::string linkedAs;
    };
    const Case cases[] = {
        {dir / "abs.prf", dir / "real" / "a.prf", (dir / "real" / "a.prf").string()},
        {dir / "rel.prf", dir / "real" / "r.prf", "real/r.prf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        writeFile(c.target, std::vector<uint8_t>(1207, 3));
        fs::create_symlink(c.linkedAs, c.link);
        InitDefaultOptions();
        std::snprintf(filePath, sizeof filePath, "%s", c.link.c_str());
        options.keyMap[0] = 9;
        SaveOptions();
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(readFile(c.target), recordBytes());
    }
    // A link to a link.
    fs::create_symlink("abs.prf", dir / "chain.prf");
    std::snprintf(filePath, sizeof filePath, "%s", (dir / "chain.prf").c_str());
    options.keyMap[0] = 10;
    SaveOptions();
    EXPECT_TRUE(fs::is_symlink(dir / "chain.prf"));
    EXPECT_TRUE(fs::is_symlink(dir / "abs.prf"));
    EXPECT_EQ(readFile(dir / "real" / "a.prf"), recordBytes());
}

TEST_F(OptionsTest, FieldsFromAFileAreBroughtIntoRange) {
    std::vector<uint8_t> content(1207, 0xFF);  // every index field -1, strings without terminator
    content[256] = 200;                        // name length beyond its 16 characters
    content[offsetof(Options, screenUpdateRate)] = 10;  // one past its highest
    content[offsetof(Options, screenUpdateRate) + 1] = 0;
    const fs::path file = dir / "wild.prf";
    writeFile(file, content);
    qbxtest::traceLines().clear();
    ASSERT_TRUE(LoadOptionsFile(file.c_str()));
    EXPECT_EQ(options.keyMap[uint8_t('a')], 'a');
    EXPECT_EQ(options.name.length, 16);
    // A number no dialog could store is its default again, and says so.
    // Packed fields are copied out: the record has no alignment to bind to.
    EXPECT_EQ(int(options.comPort), 1);
    EXPECT_EQ(int(options.baudRate), 2);
    EXPECT_EQ(int(options.stopBits), 0);
    EXPECT_EQ(int(options.parity), 0);
    EXPECT_EQ(int(options.screenUpdateRate), 9);
    EXPECT_EQ(int(options.elxUpdateRate), 5);
    EXPECT_EQ(int(options.colors[COLOR_UNKNOWN]), 6);
    EXPECT_EQ(int(options.torpClickKey), 4);
    EXPECT_EQ(int(options.phaserClickKey), 8);
    EXPECT_TRUE(qbxtest::traced("in LoadOptionsFile:  phaserClickKey=-1 out of range, 8 used"));
    EXPECT_TRUE(qbxtest::traced("in LoadOptionsFile:  colors[8]=-1 out of range, 6 used"));
    EXPECT_TRUE(qbxtest::traced("in LoadOptionsFile:  screenUpdateRate=10 out of range, 9 used"));
    EXPECT_EQ(std::strlen(options.phoneNumber), 254u);
    EXPECT_EQ(std::strlen(options.elxCommand), 254u);
    EXPECT_EQ(std::strlen(options.modemInit), 254u);
    EXPECT_EQ(options.spare1[0], 0xFF);  // carried as it is
}

// A click key must be one of the two masks the dialog gives: any other
// value would make some other modifier, or any, fire the weapon.
TEST_F(OptionsTest, ClickKeysFromAFileAreOneOfTheTwoMasks) {
    struct Case {
        int16_t stored, torp, phaser;
    };
    const Case cases[] = {{4, 4, 4}, {8, 8, 8}, {-1, 4, 8}, {99, 4, 8}, {0, 4, 8}, {6, 4, 8}, {12, 4, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        std::vector<uint8_t> content = validOtherRecord();
        std::memcpy(&content[offsetof(Options, torpClickKey)], &c.stored, 2);
        std::memcpy(&content[offsetof(Options, phaserClickKey)], &c.stored, 2);
        writeFile(dir / "keys.prf", content);
        ASSERT_TRUE(LoadOptionsFile((dir / "keys.prf").c_str()));
        EXPECT_EQ(int(options.torpClickKey), c.torp);
        EXPECT_EQ(int(options.phaserClickKey), c.phaser);
    }
}

// The profile's file at start: a path of any usual length, a name (one
// character long too) relative to the configuration folder; one that cannot
// be read leaves the defaults.
TEST_F(OptionsTest, ProfileNamesTheFileLoadedAtStart) {
    const fs::path deep = dir / std::string(100, 'd') / std::string(100, 'e');
    fs::create_directories(deep);
    const fs::path config = dir / "config" / "quillbex";
    struct Case {
        std::string value;  // file= in quillbex.ini
        fs::path loaded;    // the file that holds 'f', or empty
    };
    const Case cases[] = {
        {(deep / "long.prf").string(), deep / "long.prf"},
        {"mine.prf", config / "mine.prf"},
        {"sub/mine.prf", config / "sub" / "mine.prf"},
        {"m", config / "m"},
        {(dir / "gone.prf").string(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        if (!c.loaded.empty()) {
            fs::create_directories(c.loaded.parent_path());
            writeFile(c.loaded, std::vector<uint8_t>(10, 'f'));
        }
        writeProfile(c.value);
        InitOptions();
        EXPECT_EQ(options.keyMap[0], c.loaded.empty() ? 0 : 'f');
        EXPECT_EQ(options.keyMap[10], 10);
        EXPECT_EQ(std::string(filePath), c.loaded.string());
    }
}

// A successful Open, Save or Save As names the file in quillbex.ini, so the
// next start loads it; one that did not happen leaves the profile alone. A
// name typed without an extension is saved as a ".prf" file.
TEST_F(OptionsTest, TheFileLastOpenedOrSavedComesBackAtTheNextStart) {
    const fs::path saved = dir / "saved.prf", opened = dir / "opened.prf", typed = dir / "typed";
    struct Case {
        const char* name;
        std::function<void()> command;
        fs::path remembered;  // empty: the profile keeps the last one
    };
    const Case cases[] = {
        {"save as",
         [&] {
             expectFileDialog("Save As", saved);
             SaveAsOptions();
         },
         saved},
        {"open",
         [&] {
             writeFile(opened, recordBytes());
             expectFileDialog("Open", opened);
             OpenOptions();
         },
         opened},
        {"save as cancelled",
         [] {
             expectFileDialogCancelled("Save As");
             SaveAsOptions();
         },
         {}},
        {"save without a file, a bare name",
         [&] {
             filePath[0] = '\0';
             expectFileDialog("Save As", typed);
             SaveOptions();
         },
         dir / "typed.prf"},
        {"save to the current file",
         [&] {
             ASSERT_TRUE(LoadOptionsFile(saved.c_str()));
             SaveOptions();
         },
         saved},
    };
    fs::path last;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitDefaultOptions();
        options.keyMap[uint8_t('w')] = 'p';
        c.command();
        EXPECT_EQ(host.unused(), 0u);
        host.forget();
        if (!c.remembered.empty()) last = c.remembered;
        EXPECT_TRUE(fs::exists(last));
        writeFile(last, [&] {
            std::vector<uint8_t> bytes = recordBytes();
            bytes['w'] = 'n';  // only a load at the next start brings this back
            return bytes;
        }());
        InitDefaultOptions();
        filePath[0] = '\0';
        InitOptions();
        EXPECT_STREQ(filePath, last.c_str());
        EXPECT_EQ(options.keyMap[uint8_t('w')], 'n');
    }
    EXPECT_FALSE(fs::exists(typed));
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

// The question before New and Open, every answer, with and without a current
// file. A Yes whose save does not happen stops the command as Cancel does,
// so the changes are not lost.
TEST_F(OptionsTest, ChangedOptionsAskBeforeNewAndOpen) {
    enum Command { New, Open };
    enum Outcome { Kept, Defaults, Opened };  // keyMap['w'] afterwards: 'p', 'w', 'o'
    const fs::path cur = dir / "cur.prf", chosen = dir / "chosen.prf", other = dir / "other.prf";
    struct Case {
        const char* name;
        Command command;
        bool haveFile;
        std::function<void()> answers;
        Outcome outcome;
        int16_t flagAfter;
        const fs::path* savedTo;  // the file that received the change, or null
    };
    const Case cases[] = {
        {"new, cancel", New, true, [] { expectQuestion(plat::IdCancel); }, Kept, 1, nullptr},
        {"new, no", New, true, [] { expectQuestion(plat::IdNo); }, Defaults, 0, nullptr},
        {"new, yes saves to the file", New, true, [] { expectQuestion(plat::IdYes); }, Defaults, 0, &cur},
        {"new, yes, save as chosen", New, false,
         [&] {
             expectQuestion(plat::IdYes);
             expectFileDialog("Save As", chosen);
         },
         Defaults, 0, &chosen},
        {"new, yes, save as cancelled", New, false,
         [] {
             expectQuestion(plat::IdYes);
             expectFileDialogCancelled("Save As");
         },
         Kept, 1, nullptr},
        {"new, yes, save as fails", New, false,
         [] {
             expectQuestion(plat::IdYes);
             expectFileDialog("Save As", "/proc/qbx.prf");
             expectError("System", CannotCreate);
         },
         Kept, 1, nullptr},
        {"open, cancel: no file dialog", Open, true, [] { expectQuestion(plat::IdCancel); }, Kept, 1, nullptr},
        {"open, no", Open, true,
         [&] {
             expectQuestion(plat::IdNo);
             expectFileDialog("Open", other);
         },
         Opened, 0, nullptr},
        {"open, yes, then the file", Open, true,
         [&] {
             expectQuestion(plat::IdYes);
             expectFileDialog("Open", other);
         },
         Opened, 0, &cur},
        {"open, yes, save as cancelled: no open dialog", Open, false,
         [] {
             expectQuestion(plat::IdYes);
             expectFileDialogCancelled("Save As");
         },
         Kept, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::path* p : {&cur, &chosen}) fs::remove(*p);
        InitDefaultOptions();
        std::vector<uint8_t> otherContent = recordBytes();
        otherContent['w'] = 'o';
        writeFile(other, otherContent);
        filePath[0] = '\0';
        if (c.haveFile) {
            writeFile(cur, recordBytes());
            ASSERT_TRUE(LoadOptionsFile(cur.c_str()));
        }
        options.keyMap[uint8_t('w')] = 'p';
        MarkOptionsHaveChanged();
        c.answers();
        c.command == New ? NewOptions() : OpenOptions();
        EXPECT_EQ(host.unused(), 0u);
        host.forget();
        const char expected[] = {'p', 'w', 'o'};
        EXPECT_EQ(options.keyMap[uint8_t('w')], expected[c.outcome]);
        EXPECT_EQ(optionsHaveChanged, c.flagAfter);
        for (const fs::path* p : {&cur, &chosen}) {
            const std::vector<uint8_t> saved = readFile(*p);
            EXPECT_EQ(saved.size() > 'w' && saved['w'] == 'p', p == c.savedTo) << *p;
        }
        const fs::path* current = c.outcome == Opened ? &other : c.savedTo == &chosen ? &chosen : nullptr;
        if (c.haveFile && !current) current = &cur;
        EXPECT_STREQ(filePath, current ? current->c_str() : "");
    }
}

TEST_F(OptionsTest, SaveWithoutAFileAsksForOne) {
    const fs::path file = dir / "new.prf";
    MarkOptionsHaveChanged();
    expectFileDialogCancelled("Save As");
    SaveOptions();  // no current file: Save As, cancelled
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(filePath[0], '\0');
    EXPECT_EQ(optionsHaveChanged, 1);
    EXPECT_EQ(host.unused(), 0u);

    expectFileDialog("Save As", file);
    SaveOptions();
    EXPECT_EQ(readFile(file), recordBytes());
    EXPECT_STREQ(filePath, file.c_str());
    EXPECT_EQ(optionsHaveChanged, 0);
    EXPECT_EQ(host.unused(), 0u);

    // Save As forgets the current file first, even when cancelled, and
    // proposes the name last chosen.
    std::string proposed;
    host.answers.push_back({"Save As", nullptr, true, [&proposed](plat::Wnd* d) {
                                proposed = controlText(d, FileNameEdit);
                                clickButton(d, plat::IdCancel);
                            }});
    SaveAsOptions();
    EXPECT_EQ(filePath[0], '\0');
    EXPECT_EQ(proposed, "new.prf");
}

TEST_F(OptionsTest, OpenThroughTheDialog) {
    const fs::path file = dir / "other.prf";
    const std::vector<uint8_t> content = validOtherRecord();
    writeFile(file, content);
    std::strcpy(options.password.text, "sesame");
    options.password.length = 6;
    expectFileDialog("Open", file);
    OpenOptions();  // nothing changed: no question
    EXPECT_EQ(recordBytes(), content);
    EXPECT_STREQ(filePath, file.c_str());
    EXPECT_EQ(optionsHaveChanged, 0);
    const std::vector<std::string>& traceLines = qbxtest::traceLines();
    ASSERT_FALSE(traceLines.empty());
    EXPECT_EQ(traceLines.back(), "szTitle=other.prf");
    for (const std::string& line : traceLines) EXPECT_EQ(line.find("sesame"), std::string::npos) << line;

    // A file that is there but cannot be opened leaves everything as it was.
    const fs::path blocked = dir / "blocked.prf";
    makeSocket(blocked);
    options.keyMap[0] = 'z';
    MarkOptionsHaveChanged();
    expectQuestion(plat::IdNo);
    expectFileDialog("Open", blocked);
    expectError("System Error", CannotOpen);
    OpenOptions();
    EXPECT_EQ(options.keyMap[0], 'z');
    EXPECT_STREQ(filePath, file.c_str());
    EXPECT_EQ(optionsHaveChanged, 0);  // the No cleared it before the dialog
}

TEST_F(OptionsTest, SaveThatCannotWriteKeepsTheFlag) {
    // A file that can be read but whose folder takes no new file.
    const char* readOnly = "/proc/version";
    ASSERT_TRUE(LoadOptionsFile(readOnly));
    MarkOptionsHaveChanged();
    expectError("System", CannotCreate);
    SaveOptions();
    EXPECT_EQ(host.unused(), 0u);
    EXPECT_EQ(optionsHaveChanged, 1);
    EXPECT_STREQ(filePath, readOnly);

    expectFileDialog("Save As", "/proc/qbx.prf");
    expectError("System", CannotCreate);
    SaveAsOptions();
    EXPECT_EQ(optionsHaveChanged, 1);
    EXPECT_EQ(filePath[0], '\0');
}

// The terminal's settings follow the record as "Key=value" lines, only when
// they differ from the defaults; a file without them means the defaults.
TEST_F(OptionsTest, TerminalSettingsFollowTheRecord) {
    const fs::path file = dir / "term.prf";
    writeFile(file, {});
    ASSERT_TRUE(LoadOptionsFile(file.c_str()));
    EXPECT_EQ(terminalOptions.mode, TerminalMode::Modern);
    EXPECT_EQ(terminalOptions.backspace, 0x7F);
    terminalOptions = {TerminalMode::Classic, 0x08};
    SaveOptions();
    std::vector<uint8_t> expected = recordBytes();
    for (char c : std::string("Terminal=classic\nBackspace=BS\n")) expected.push_back(uint8_t(c));
    EXPECT_EQ(readFile(file), expected);
    InitDefaultOptions();
    EXPECT_EQ(terminalOptions.mode, TerminalMode::Modern);
    ASSERT_TRUE(LoadOptionsFile(file.c_str()));
    EXPECT_EQ(terminalOptions.mode, TerminalMode::Classic);
    EXPECT_EQ(terminalOptions.backspace, 0x08);

    struct Case {
        std::string after;  // what follows the record (nothing: a short file)
        bool shortFile;
        TerminalMode mode;
        uint8_t backspace;
    };
    const Case cases[] = {
        {"", false, TerminalMode::Modern, 0x7F},
        {"", true, TerminalMode::Modern, 0x7F},
        {"Colour=blue\r\nTerminal=classic\r\nBackspace=BS", false, TerminalMode::Classic, 0x08},
        {"Terminal=fancy\nBackspace=\nterminal=classic\n", false, TerminalMode::Modern, 0x7F},
        {"Backspace=BS\nBackspace=DEL\n", false, TerminalMode::Modern, 0x7F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        std::vector<uint8_t> content = recordBytes();
        if (c.shortFile) content.resize(100);
        content.insert(content.end(), c.after.begin(), c.after.end());
        writeFile(file, content);
        terminalOptions = {TerminalMode::Classic, 0x08};
        ASSERT_TRUE(LoadOptionsFile(file.c_str()));
        EXPECT_EQ(terminalOptions.mode, c.mode);
        EXPECT_EQ(terminalOptions.backspace, c.backspace);
    }

    // The command line's choice wins over the file's.
    EXPECT_EQ(TerminalInUse(), TerminalMode::Modern);
    EXPECT_FALSE(ChooseTerminal("fancy"));
    EXPECT_EQ(TerminalInUse(), TerminalMode::Modern);
    ASSERT_TRUE(ChooseTerminal("classic"));
    EXPECT_EQ(TerminalInUse(), TerminalMode::Classic);
}

}  // namespace
}  // namespace optionstest
