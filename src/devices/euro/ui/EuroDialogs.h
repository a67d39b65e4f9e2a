#pragma once
// The Euro device dialog, opened by the configuration dialog for hardware type 7.
void RegisterEuroDialogs();
