/*
 * Registers the resources and the font file before creating the fonts, colours and bitmaps, and
 * does so on the first call alone.
 */
#include "support/client/graphics.h"

#include <gtest/gtest.h>

#include "gfx/bitmap.h"
#include "gfx/color.h"
#include "gfx/font.h"
#include "platform/draw.h"
#include "platform/font.h"
#include "platform/resource.h"
#include "resources/resources.h"

namespace qbxtest {

void loadClientGraphics() {
    static bool done = false;
    if (done) return;
    // Set before the work, so a failed first load is reported once and not retried.
    done = true;
    RegisterProgramResources();
    if (plat::addFontFile(QBX_BIN_DIR "/6x10.FON", "Six By Ten") == 0)
        ADD_FAILURE() << "no 6x10.FON beside the tests";
    plat::Dc* dc = plat::getDc(nullptr);
    CreateAllFonts(dc);
    plat::releaseDc(nullptr, dc);
    CreateAllColors();
    LoadAllBitmaps(plat::programModule());
}

}  // namespace qbxtest
