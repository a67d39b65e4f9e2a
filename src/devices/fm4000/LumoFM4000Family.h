#pragma once
// Registers the FM4000 (type 4) and eFT4000 (type 3) printers with the
// factories by hardware type. The program calls it once at start.
void RegisterFM4000Families();
