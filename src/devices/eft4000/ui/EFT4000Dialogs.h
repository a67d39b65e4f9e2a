#pragma once
// Registers the eFT4000 (type 3) device dialog by hardware type; eFT4000
// styles have no dialog and are kept as read from the file.
void RegisterEFT4000Dialogs();
