// Registers every resource of the program with the platform.
#include "resources/resources.h"

void RegisterProgramResources() {
    RegisterProgramBitmaps();
    RegisterMenuResources();
    RegisterDialogTemplates();
}
