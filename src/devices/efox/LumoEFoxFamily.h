#pragma once
// Registers the EFox printers (hardware type 5) with the factories.
void RegisterEFoxFamily();
