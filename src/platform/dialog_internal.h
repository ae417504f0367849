// Inside the dialog code only: the control records, the run of a modal
// dialog, and text wrapping shared by static texts and message boxes.
#pragma once
#include <cstdint>

#include "platform/dialog.h"
#include "platform/window.h"

namespace plat {

constexpr Color DialogFace = 0xC0C0C0;
constexpr Color GreyText = 0x808080;
constexpr int MaxControlText = 1024;
constexpr int RadioBoxSize = 12;  // radio circle and check box, in pixels
constexpr int BoxTextGap = 4;     // between that box and the button's text
constexpr int EditMargin = 3;     // text inset of an edit
constexpr int DoubleClickMs = 500;

struct Control {
    Wnd* wnd = nullptr;  // null: a free record
    Wnd* dlg = nullptr;
    Ctl kind = Ctl::Static;
    uint16_t id = NoId;
    uint16_t flags = 0;
    int order = 0;  // place in the template: tab order and radio groups
    bool checked = false;
    bool pressed = false;  // a button held down by the mouse
    char text[MaxControlText] = {};
    int length = 0;
    int caret = 0;  // edits: caret index and first character shown
    int first = 0;
};

// controls.cpp
void registerControlClasses();
Wnd* createControl(Wnd* dlg, const ControlDef& def, int order);
Control* controlOf(const Wnd* wnd);
Control* controlById(const Wnd* dlg, uint16_t id);
Control* controlByOrder(const Wnd* dlg, int order);
bool isFocusable(const Control& c);
bool isPushButton(const Control& c);
void clickControl(Control& c);  // what a mouse click on it does
void setControlText(Control& c, const char* text);
void setChecked(Control& c, bool checked);

struct TextLine {
    int start = 0, count = 0;
};
// Breaks text into lines no wider than width at blanks and at line breaks;
// a word wider than a line is cut. Returns the number of lines (at most max).
int wrapText(Dc* dc, const char* text, int width, TextLine* lines, int max);

// dialog.cpp
// Runs a template modally; centred puts it in the middle of the screen
// instead of at its position over the owner.
int runDialog(Module* instance, const DialogTemplate& tmpl, Wnd* owner, DlgProc proc, bool centred);
// Tells the dialog's procedure about a control's notification.
void notifyDialog(const Control& c, uint16_t notification);

}  // namespace plat
