// The options record, its defaults and the preference-file commands.
#include "settings/options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "input/input.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "shell/quillbex.h"
#include "text/debug.h"

Options options;
int16_t optionsHaveChanged;
char filePath[OPTIONS_PATH_SIZE];
// Until the defaults are stored (a console on its own, as in tests) the terminal is the classic one.
TerminalOptions terminalOptions = {TerminalMode::Classic, 0x7F};

// Enough for every setting line; the rest of a longer file is not read.
static constexpr int SettingsBytes = 1024;
// What a file without setting lines, and a fresh set of defaults, gives.
static constexpr TerminalOptions kDefaultTerminal = {TerminalMode::Modern, 0x7F};
static bool terminalChosen;
static TerminalMode chosenTerminal;

// Shared by the open and save dialogs, so Save As proposes the last choice.
static char chosenPath[OPTIONS_PATH_SIZE];
static char szTitle[OPTIONS_PATH_SIZE];

static const char kFilter[] = "Preference files (*.prf)\0*.prf\0";
static const char kProfile[] = "quillbex.ini";
static const int16_t kDefaultColors[COLOR_UNKNOWN + 1] = {0, 6, 0, 5, 0, 1, 4, 6, 6};

static void SetPascal(PascalString16& s, const char* text) {
    s.length = uint8_t(std::strlen(text));
    std::memset(s.text, 0, sizeof s.text);
    std::memcpy(s.text, text, s.length);
}

static void CopyPath(char* dst, const char* src) {
    std::snprintf(dst, OPTIONS_PATH_SIZE, "%s", src);
}

template <typename T, size_t N>
static void FillFirst(T (&array)[N], size_t count, T value) {
    std::fill(array, array + count, value);
}

void InitDefaultOptions() {
    for (int k = 0; k < 128; ++k) options.keyMap[k] = uint8_t(k);
    SetPascal(options.name, "guest");
    SetPascal(options.password, "");
    options.comPort = 1;
    options.baudRate = 2;
    options.stopBits = 0;
    options.parity = 0;
    options.modemInit[0] = '\0';
    std::strcpy(options.phoneNumber, "t5550123");
    std::strcpy(options.elxCommand, "elx");
    options.screenUpdateRate = 9;
    options.elxUpdateRate = 5;
    for (int slot = 0; slot <= COLOR_UNKNOWN; ++slot) options.colors[slot] = kDefaultColors[slot];
    options.generalFlags[0] = 1;
    options.generalFlags[1] = 0;
    FillFirst(options.tacticalFlags, 6, uint8_t(1));
    FillFirst(options.galacticFlags, 3, uint8_t(1));
    FillFirst(options.spareFlags, 6, uint8_t(1));
    options.torpClickKey = 4;
    options.phaserClickKey = 8;
    terminalOptions = kDefaultTerminal;
    optionsHaveChanged = 0;
}

bool ChooseTerminal(const char* name) {
    if (std::strcmp(name, "classic") == 0) chosenTerminal = TerminalMode::Classic;
    else if (std::strcmp(name, "modern") == 0) chosenTerminal = TerminalMode::Modern;
    else return false;
    terminalChosen = true;
    return true;
}

TerminalMode TerminalInUse() { return terminalChosen ? chosenTerminal : terminalOptions.mode; }

// One "Key=value" line after the record; unknown keys and values change nothing.
static void TakeSetting(const std::string& key, const std::string& value) {
    if (key == "Terminal" && value == "classic") terminalOptions.mode = TerminalMode::Classic;
    if (key == "Terminal" && value == "modern") terminalOptions.mode = TerminalMode::Modern;
    if (key == "Backspace" && value == "BS") terminalOptions.backspace = 0x08;
    if (key == "Backspace" && value == "DEL") terminalOptions.backspace = 0x7F;
}

// The lines after the record; a file without them means the defaults.
static void ReadSettingLines(int handle) {
    terminalOptions = kDefaultTerminal;
    char buffer[SettingsBytes];
    const int count = plat::fileRead(handle, buffer, sizeof buffer);
    const std::string rest(buffer, size_t(std::max(count, 0)));
    for (size_t at = 0; at < rest.size();) {
        size_t end = std::min(rest.find('\n', at), rest.size());
        std::string line = rest.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq != std::string::npos) TakeSetting(line.substr(0, eq), line.substr(eq + 1));
        at = end + 1;
    }
}

static std::string SettingLines() {
    std::string lines;
    if (terminalOptions.mode == TerminalMode::Classic) lines += "Terminal=classic\n";
    if (terminalOptions.backspace == 0x08) lines += "Backspace=BS\n";
    return lines;
}

// A number field of the record and the values the dialogs and prompts can
// give it: low..high, or with bothEnds only low or high (the click keys).
struct Bounded {
    const char* name;
    size_t offset;
    int16_t low, high, fallback;
    bool bothEnds;
};

const Bounded kBounded[] = {
    {"comPort", offsetof(Options, comPort), 0, 3, 1, false},
    {"baudRate", offsetof(Options, baudRate), 0, 3, 2, false},
    {"stopBits", offsetof(Options, stopBits), 0, 2, 0, false},
    {"parity", offsetof(Options, parity), 0, 2, 0, false},
    {"screenUpdateRate", offsetof(Options, screenUpdateRate), 1, 9, 9, false},
    {"elxUpdateRate", offsetof(Options, elxUpdateRate), 1, 5, 5, false},
    {"torpClickKey", offsetof(Options, torpClickKey), 4, 8, 4, true},
    {"phaserClickKey", offsetof(Options, phaserClickKey), 4, 8, 8, true},
};

// The record is packed: its numbers are copied in and out, never bound.
static void KeepInRange(const Bounded& b, int index = -1) {
    size_t offset = b.offset + size_t(index < 0 ? 0 : index) * sizeof(int16_t);
    auto* at = reinterpret_cast<uint8_t*>(&options) + offset;
    int16_t value;
    std::memcpy(&value, at, sizeof value);
    bool valid = b.bothEnds ? value == b.low || value == b.high : value >= b.low && value <= b.high;
    if (valid) return;
    int16_t fallback = index < 0 ? b.fallback : kDefaultColors[index];
    char name[32];
    std::snprintf(name, sizeof name, index < 0 ? "%s" : "%s[%d]", b.name, index);
    DebugMessage("in LoadOptionsFile:  %s=%d out of range, %d used", name, value, fallback);
    std::memcpy(at, &fallback, sizeof fallback);
}

// A file may hold anything: a number no dialog could have stored falls back
// to its default, and strings end inside their fields, so no reader overruns
// and no stray modifier fires a weapon.
static void ClampOptions() {
    for (int k = 0; k < 128; ++k)
        if (options.keyMap[k] > 127) options.keyMap[k] = uint8_t(k);
    options.name.length = std::min<uint8_t>(options.name.length, sizeof options.name.text);
    options.password.length = std::min<uint8_t>(options.password.length, sizeof options.password.text);
    options.modemInit[sizeof options.modemInit - 1] = '\0';
    options.phoneNumber[sizeof options.phoneNumber - 1] = '\0';
    options.elxCommand[sizeof options.elxCommand - 1] = '\0';
    for (const Bounded& b : kBounded) KeepInRange(b);
    const Bounded colors{"colors", offsetof(Options, colors), 0, 7, 0, false};
    for (int slot = 0; slot <= COLOR_UNKNOWN; ++slot) KeepInRange(colors, slot);
}

// Replaces the file whole through a temporary beside it, private to the
// user since the record holds the login password.
static bool WriteOptionsTo(const char* path) {
    std::string file(reinterpret_cast<const char*>(&options), sizeof options);
    file += SettingLines();
    if (plat::writeFileReplacing(path, file.data(), file.size(), 0600)) return true;
    plat::messageBox(nullptr, "Error:  _lcreate() can not create file.", "System", plat::BoxOk);
    return false;
}

static void TakeTitle() {
    const char* slash = std::strrchr(chosenPath, '/');
    CopyPath(szTitle, slash ? slash + 1 : chosenPath);
}

// Both dialogs start in the user's configuration folder (made when
// missing), where quillbex.ini lies, rather than wherever the program was
// started from.
static plat::FileDialog PreferenceDialog() {
    static std::string folder;
    folder = plat::configDir();
    plat::FileDialog fd;
    fd.owner = hWndMain;
    fd.initialDir = folder.c_str();
    fd.filter = kFilter;
    fd.file = chosenPath;
    fd.fileSize = sizeof chosenPath;
    // Open lists only "*.prf": a name typed bare is given the extension.
    fd.defaultExt = "prf";
    return fd;
}

// The next start loads the file last opened or saved.
static void RememberFile() { plat::writeProfileString("Preference", "file", filePath, kProfile); }

// Reads up to a record's worth over the record; a shorter file replaces
// only the leading bytes. A read that fails outright (a folder opens but
// cannot be read) counts as a file that could not be opened.
bool LoadOptionsFile(const char* path) {
    int handle = plat::fileOpenRead(path);
    if (handle < 0) return false;
    int count = plat::fileRead(handle, &options, sizeof options);
    if (count >= 0) ReadSettingLines(handle);
    plat::fileClose(handle);
    if (count < 0) return false;
    ClampOptions();
    CopyPath(filePath, path);
    optionsHaveChanged = 0;
    return true;
}

void InitOptions() {
    filePath[0] = '\0';
    InitDefaultKeyType();
    NewOptions();
    char profilePath[OPTIONS_PATH_SIZE];
    plat::profileString("Preference", "file", "", profilePath, sizeof profilePath, kProfile);
    if (profilePath[0] == '\0') return;
    // A relative name lies beside the profile, in the configuration folder.
    std::string path = profilePath[0] == '/' ? profilePath : plat::configDir() + "/" + profilePath;
    LoadOptionsFile(path.c_str());
}

void MarkOptionsHaveChanged() { optionsHaveChanged = 1; }

// 0: ask; otherwise the answer a scripted run gives for itself at Exit.
static int exitAnswer;

void SetExitAnswer(int answer) { exitAnswer = answer; }

// Yes saves, No discards, anything else (Cancel) keeps the changes and stops.
static bool AnswerSaveQuestion(int answer) {
    if (answer != plat::IdYes && answer != plat::IdNo) return false;
    if (answer == plat::IdYes) {
        SaveOptions();
        // A Save As that was cancelled or failed keeps the changes, and the
        // command that asked stops as if Cancel had been chosen.
        if (optionsHaveChanged != 0) return false;
    }
    optionsHaveChanged = 0;
    return true;
}

static int AskSave() {
    return plat::messageBox(hWndMain, "Options have changed.  Save?", "Warning!", plat::BoxYesNoCancel);
}

bool QuerySaveOptions() { return optionsHaveChanged != 1 || AnswerSaveQuestion(AskSave()); }

bool QueryExitOptions() {
    return optionsHaveChanged != 1 || AnswerSaveQuestion(exitAnswer != 0 ? exitAnswer : AskSave());
}

void NewOptions() {
    if (QuerySaveOptions()) InitDefaultOptions();
}

void OpenOptions() {
    if (!QuerySaveOptions()) return;
    chosenPath[0] = '\0';
    plat::FileDialog fd = PreferenceDialog();
    fd.mustExist = true;
    if (!plat::openFileDialog(fd)) return;
    TakeTitle();
    DebugMessage("szTitle=%s", szTitle);
    if (!LoadOptionsFile(chosenPath)) {
        plat::messageBox(nullptr, "_lopen() Can Not Open File", "System Error", plat::BoxOk);
        return;
    }
    RememberFile();
}

void SaveOptions() {
    DebugMessage("filePath=%s", filePath);
    int handle = filePath[0] != '\0' ? plat::fileOpenRead(filePath) : -1;
    if (handle < 0) {
        SaveAsOptions();
        return;
    }
    plat::fileClose(handle);
    if (!WriteOptionsTo(filePath)) return;
    optionsHaveChanged = 0;
    RememberFile();
}

void SaveAsOptions() {
    filePath[0] = '\0';
    plat::FileDialog fd = PreferenceDialog();
    fd.confirmOverwrite = true;
    if (!plat::saveFileDialog(fd)) return;
    TakeTitle();
    if (!WriteOptionsTo(chosenPath)) return;
    CopyPath(filePath, chosenPath);
    optionsHaveChanged = 0;
    RememberFile();
}
