#pragma once
// Registers the device dialogs of the FM4000 (type 4) and eFT4000 (type 3)
// printers and the FM4000's style dialog by hardware type; the program calls
// it once at start, beside the families' registration.
void RegisterFM4000Dialogs();
