// What the modern terminal's back ends share over the cells of the view
// (VmViewCell): the selection, its text, and the status line.
#pragma once
#include <cstdint>
#include <string>

#include "link/vtmodern.h"

void AppendUtf8(std::string& out, uint32_t ch);

bool VmCellSelected(int row, int column);
// The selection as its first cell and how many cells follow in reading order; 0 when none.
struct VmSpan {
    int row, column, length;
};
VmSpan VmSelectionSpan();

// The line under the screen: dashes, or how far the view is scrolled back.
void VmDrawStatus(plat::Dc* dc, const VmLayout& layout);
