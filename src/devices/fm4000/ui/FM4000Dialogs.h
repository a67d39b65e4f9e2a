#pragma once
// Registers the FM4000 (type 4) device dialog and style dialog by hardware
// type; the program calls it once at start, beside the family's registration.
void RegisterFM4000Dialogs();
