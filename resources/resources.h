// The program's own resources: pictures, cursors, icon, menu, accelerators
// and dialog templates, registered with the platform once at start-up.
#pragma once

void RegisterProgramBitmaps();   // generated from resources/bitmaps
void RegisterMenuResources();    // "QuillbexMenu" and "QuillbexAccel"
void RegisterDialogTemplates();  // the four option dialogs
void RegisterProgramResources(); // bitmaps, menu, accelerators and dialogs
