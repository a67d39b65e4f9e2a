#pragma once
// Registers the FiskalPro registers (hardware type 1) with the factories.
void RegisterFiskalProFamily();
