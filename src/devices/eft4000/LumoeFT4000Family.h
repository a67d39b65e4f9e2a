#pragma once
// Registers the eFT4000 printers (type 3, "eFT4000") with the factories by
// hardware type. The program calls it once at start.
void RegisterEFT4000Family();
