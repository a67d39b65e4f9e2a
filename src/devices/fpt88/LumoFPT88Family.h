#pragma once
// Tells the framework's factories about the FPT88 printers (hardware type 6).
void RegisterFPT88Family();
