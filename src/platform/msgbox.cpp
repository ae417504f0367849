// Message boxes: a wrapped text and OK, Yes/No or Yes/No/Cancel buttons in a
// small dialog built on the fly and centred on the screen.
#include <algorithm>

#include "platform/dialog_internal.h"
#include "platform/font.h"

namespace plat {

namespace {

// Layout in dialog units.
constexpr int Margin = 8;
constexpr int ButtonW = 40;
constexpr int ButtonH = 14;
constexpr int ButtonGap = 6;
// In pixels, unlike the sizes above, because the text is wrapped before its size is converted to
// dialog units.
constexpr int MaxTextPixels = 400;
constexpr int MaxLines = 32;

// The first button becomes the default one.
struct ButtonSet {
    int count;
    uint16_t ids[3];
    const char* texts[3];
};

// Only the low four bits of the style choose the buttons; other values fall back to a single OK.
ButtonSet buttonsFor(uint16_t style) {
    switch (style & 0x0F) {
    case BoxYesNoCancel: return {3, {IdYes, IdNo, IdCancel}, {"Yes", "No", "Cancel"}};
    case BoxYesNo: return {2, {IdYes, IdNo}, {"Yes", "No"}};
    default: return {1, {IdOk}, {"OK"}};
    }
}

// Escape means Cancel; a box without a Cancel button takes its No, else its OK.
bool messageBoxProc(Wnd* dlg, uint16_t msg, uint16_t id, int32_t) {
    if (msg != MsgCommand) return msg == MsgInitDialog;
    // In a Yes/No box Escape thus ends the dialog with IdNo, in an OK box with IdOk.
    if (id == IdCancel && !dlgItem(dlg, IdCancel)) id = dlgItem(dlg, IdNo) ? IdNo : IdOk;
    endDialog(dlg, id);
    return true;
}

// The size of the wrapped text in pixels, at most MaxLines lines, measured in the system font.
Size measureText(const char* text) {
    Dc* dc = getDc(nullptr);
    selectFont(dc, systemFont());
    TextLine lines[MaxLines];
    int n = wrapText(dc, text, MaxTextPixels, lines, MaxLines);
    int width = 0;
    for (int i = 0; i < n; ++i) width = std::max(width, textExtent(dc, text + lines[i].start, lines[i].count).cx);
    int height = n * textMetrics(dc).height;
    releaseDc(nullptr, dc);
    return Size{width, height};
}

// Both conversions round up so that the control is not smaller than the text. With a base of 8,
// 101 pixels become (404 + 7) / 8 = 51 units.
int toDluX(int pixels) { return (pixels * 4 + DialogBaseX - 1) / DialogBaseX; }
int toDluY(int pixels) { return (pixels * 8 + DialogBaseY - 1) / DialogBaseY; }

}  // namespace

int messageBox(Wnd* owner, const char* text, const char* caption, uint16_t style) {
    const char* body = text ? text : "";
    ButtonSet set = buttonsFor(style);
    Size px = measureText(body);
    int textW = toDluX(px.cx), textH = toDluY(px.cy);
    // Three buttons take 3 * 40 + 2 * 6 = 132 units, so such a box is at least 148 wide.
    int buttonsW = set.count * ButtonW + (set.count - 1) * ButtonGap;
    int w = std::max(textW, buttonsW) + 2 * Margin;
    int buttonsY = Margin + textH + Margin;

    // The text and up to three buttons.
    ControlDef controls[4];
    // An empty text still gets a control of 1 by 1 unit.
    controls[0] = ControlDef{Ctl::Static, NoId, body, Margin, Margin, std::max(textW, 1), std::max(textH, 1), 0};
    int x = (w - buttonsW) / 2;
    for (int i = 0; i < set.count; ++i) {
        Ctl kind = i == 0 ? Ctl::DefPushButton : Ctl::PushButton;
        controls[i + 1] = ControlDef{kind, set.ids[i], set.texts[i], x, buttonsY, ButtonW, ButtonH, 0};
        x += ButtonW + ButtonGap;
    }
    DialogTemplate tmpl{caption ? caption : "Error", 0, 0, w, buttonsY + ButtonH + Margin, controls, set.count + 1};
    int result = runDialog(nullptr, tmpl, owner, messageBoxProc, true);
    // A dialog that could not be run counts as cancelled, even if the box has no Cancel button.
    return result < 0 ? IdCancel : result;
}

}  // namespace plat
