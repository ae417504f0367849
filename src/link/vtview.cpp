#include "link/vtview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "link/vtemu.h"

namespace {

struct CellPos {
    int row, column;
};
bool selecting = false;
CellPos selectionStart, selectionEnd;

bool Before(CellPos a, CellPos b) { return a.row != b.row ? a.row < b.row : a.column < b.column; }
CellPos First() { return Before(selectionEnd, selectionStart) ? selectionEnd : selectionStart; }
CellPos Last() { return Before(selectionEnd, selectionStart) ? selectionStart : selectionEnd; }

}  // namespace

void AppendUtf8(std::string& out, uint32_t ch) {
    if (ch < 0x80) {
        out += char(ch);
        return;
    }
    const int tail = ch < 0x800 ? 1 : ch < 0x10000 ? 2 : 3;
    static const uint8_t lead[] = {0, 0xC0, 0xE0, 0xF0};
    out += char(lead[tail] | (ch >> (6 * tail)));
    for (int i = tail - 1; i >= 0; --i) out += char(0x80 | ((ch >> (6 * i)) & 0x3F));
}

bool VmCellSelected(int row, int column) {
    if (!VmHasSelection()) return false;
    const CellPos p{row, column};
    return !Before(p, First()) && Before(p, Last());
}

VmSpan VmSelectionSpan() {
    if (!VmHasSelection()) return {0, 0, 0};
    const CellPos first = First(), last = Last();
    return {first.row, first.column, (last.row - first.row) * NUM_COLUMNS + last.column - first.column};
}

void VmSelect(int fromRow, int fromColumn, int toRow, int toColumn) {
    selecting = true;
    selectionStart = {std::clamp(fromRow, 0, NUM_ROWS - 1), std::clamp(fromColumn, 0, int(NUM_COLUMNS))};
    selectionEnd = {std::clamp(toRow, 0, NUM_ROWS - 1), std::clamp(toColumn, 0, int(NUM_COLUMNS))};
}

void VmClearSelection() { selecting = false; }

bool VmHasSelection() {
    return selecting && (selectionStart.row != selectionEnd.row || selectionStart.column != selectionEnd.column);
}

std::string VmSelectedText() {
    std::string text;
    bool firstRow = true;
    for (int r = 0; r < NUM_ROWS; ++r) {
        std::string line;
        bool any = false;
        for (int c = 0; c < NUM_COLUMNS; ++c) {
            if (!VmCellSelected(r, c)) continue;
            any = true;
            AppendUtf8(line, VmViewCell(r, c).ch);
        }
        if (!any) continue;
        if (!firstRow) text += '\n';
        firstRow = false;
        line.erase(line.find_last_not_of(' ') + 1);
        text += line;
    }
    return text;
}

void VmDrawStatus(plat::Dc* dc, const VmLayout& l) {
    char status[NUM_COLUMNS + 1];
    std::memset(status, '-', NUM_COLUMNS);
    if (VmViewOffset() > 0) {
        const int n = std::snprintf(status, sizeof status, "Scrolled back %d of %d lines (Shift+PgDn)", VmViewOffset(),
                                    VmScrollbackCount());
        status[n] = '-';
    }
    plat::textOut(dc, l.statusLeft, l.statusTop, status, NUM_COLUMNS);
}
