#pragma once
// Registers the EuroEk registers (type 2) with the factories by hardware
// type. The program calls it once at start.
void RegisterEuroEkFamily();
