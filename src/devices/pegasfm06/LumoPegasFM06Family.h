#pragma once
// Tells the framework's factories about the PegasFM06 printers (hardware type 8).
void RegisterPegasFM06Family();
