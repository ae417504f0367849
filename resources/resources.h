// The program's own resources: pictures, cursors, icon, menu, accelerators
// and dialog templates, registered with the platform once at start-up.
#pragma once

void RegisterProgramBitmaps();   // generated from resources/bitmaps
void RegisterProgramResources(); // bitmaps, menu, accelerators and dialogs
