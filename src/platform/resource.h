// Named resources: the program's own pictures, menus, accelerators and
// dialog templates, and picture libraries loaded from data files.
//
// The program registers its tables once at start-up (before creating
// windows); lookups are by name, case-insensitive.
#pragma once
#include <cstdint>

#include "platform/dialog.h"
#include "platform/menu.h"

namespace plat {

struct Bitmap;
struct Module;

struct AccelDef {
    char key;  // the character typed with Alt (letters in lower case)
    uint16_t command;
};

// 1-bit pictures in XBM bit order (see createMonoBitmap). Cursors carry a hot spot.
void registerBitmap(const char* name, int width, int height, const uint8_t* bits);
void registerCursor(const char* name, int width, int height, const uint8_t* bits, const uint8_t* mask, int hotX, int hotY);
void registerIcon(const char* name, int width, int height, const uint8_t* bits);
void registerMenu(const char* name, const MenuItemDef* items);
void registerAccelerators(const char* name, const AccelDef* table, int count);
void registerDialog(const char* name, const DialogTemplate* tmpl);

const MenuItemDef* findMenu(const char* name);
const AccelDef* findAccelerators(const char* name, int* count);
const DialogTemplate* findDialog(const char* name);
struct CursorDef { int width, height; const uint8_t* bits; const uint8_t* mask; int hotX, hotY; };
const CursorDef* findCursor(const char* name);
struct PictureDef { int width, height; const uint8_t* bits; };
const PictureDef* findIcon(const char* name);

// The program's own module (its registered resources).
Module* programModule();
// A picture library: a data file of concatenated XBM pictures, each named
// by its "#define NAME_width" lines. A relative name lies beside the executable.
// Returns null when the file is missing or malformed. It holds data only.
Module* loadLibrary(const char* fileName);
void freeLibrary(Module* lib);
// A new monochrome bitmap of the named picture, or null.
Bitmap* loadBitmap(Module* instance, const char* name);

}  // namespace plat
