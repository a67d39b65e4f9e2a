#pragma once
// Registers the Euro registers (type 7) with the factories by hardware type.
void RegisterEuroFamily();
