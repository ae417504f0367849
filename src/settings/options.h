// The 1207-byte options record, which is also the preference file format.
#pragma once
#include <cstddef>
#include <cstdint>

// Strings that carry a length byte in front of up to 16 characters.
struct PascalString16 {
    uint8_t length;
    char text[16];
} __attribute__((packed));

// Laid out byte for byte as the preference file: no padding, int16 fields
// little-endian (the host's own order, checked below).
struct Options {
    uint8_t keyMap[128];
    uint8_t spare0[128];
    PascalString16 name;
    PascalString16 password;  // the file format needs it here; never log or show it
    int16_t comPort;
    int16_t baudRate;
    int16_t stopBits;
    int16_t parity;
    char modemInit[255];
    char phoneNumber[255];
    char elxCommand[255];
    int16_t screenUpdateRate;
    int16_t elxUpdateRate;
    int16_t colors[20];
    uint8_t generalFlags[20];
    uint8_t tacticalFlags[20];
    uint8_t galacticFlags[20];
    uint8_t spareFlags[20];
    int16_t torpClickKey;
    int16_t phaserClickKey;
    uint8_t spare1[16];
} __attribute__((packed));

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the record is stored in host order");
static_assert(sizeof(PascalString16) == 17);
static_assert(sizeof(Options) == 1207);
static_assert(offsetof(Options, spare0) == 128);
static_assert(offsetof(Options, name) == 256);
static_assert(offsetof(Options, password) == 273);
static_assert(offsetof(Options, comPort) == 290);
static_assert(offsetof(Options, baudRate) == 292);
static_assert(offsetof(Options, stopBits) == 294);
static_assert(offsetof(Options, parity) == 296);
static_assert(offsetof(Options, modemInit) == 298);
static_assert(offsetof(Options, phoneNumber) == 553);
static_assert(offsetof(Options, elxCommand) == 808);
static_assert(offsetof(Options, screenUpdateRate) == 1063);
static_assert(offsetof(Options, elxUpdateRate) == 1065);
static_assert(offsetof(Options, colors) == 1067);
static_assert(offsetof(Options, generalFlags) == 1107);
static_assert(offsetof(Options, tacticalFlags) == 1127);
static_assert(offsetof(Options, galacticFlags) == 1147);
static_assert(offsetof(Options, spareFlags) == 1167);
static_assert(offsetof(Options, torpClickKey) == 1187);
static_assert(offsetof(Options, phaserClickKey) == 1189);
static_assert(offsetof(Options, spare1) == 1191);

// Colour slots of `colors`.
enum : int16_t {
    COLOR_ENEMY_TORP = 0,
    COLOR_FRIENDLY_TORP = 1,
    COLOR_EXPLOSION = 2,
    COLOR_FEDERATION = 3,
    COLOR_ROMULAN = 4,
    COLOR_KLINGON = 5,
    COLOR_ORION = 6,
    COLOR_INDEPENDENT = 7,
    COLOR_UNKNOWN = 8,
};

constexpr int OPTIONS_PATH_SIZE = 256;

// Settings of the console's terminal. A preference file keeps them after the
// record as "Key=value" lines ("Terminal=classic", "Backspace=BS"), written
// only when they differ from the defaults, so a file of the defaults is the
// bare record and a reader that knows only the record never sees them.
enum class TerminalMode : uint8_t { Classic, Modern };
struct TerminalOptions {
    TerminalMode mode;
    uint8_t backspace;  // what the Backspace key sends: DEL (0x7F) or BS (0x08)
};
extern TerminalOptions terminalOptions;
// --terminal classic|modern: wins over the preference file; false for another name.
bool ChooseTerminal(const char* name);
TerminalMode TerminalInUse();

// Members are read as options.keyMap, options.colors[...] and so on.
extern Options options;
extern int16_t optionsHaveChanged;
extern char filePath[OPTIONS_PATH_SIZE];  // current preference file, empty when none

void InitOptions();
void InitDefaultOptions();
void NewOptions();
void OpenOptions();
void SaveOptions();
void SaveAsOptions();
void MarkOptionsHaveChanged();
bool QuerySaveOptions();
// The same question before the program ends; false: stay.
bool QueryExitOptions();
// The answer QueryExitOptions gives without asking (IdYes, IdNo, IdCancel); 0 asks.
void SetExitAnswer(int answer);
bool LoadOptionsFile(const char* path);
