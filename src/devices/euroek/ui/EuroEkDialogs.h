#pragma once
// Registers the EuroEk device dialog by hardware type. The program calls it
// once at start, beside RegisterEuroEkFamily.
void RegisterEuroEkDialogs();
