#pragma once
// Registers the FM4000 printers (type 4, "FT4000") with the factories by
// hardware type. The program calls it once at start.
void RegisterFM4000Family();
