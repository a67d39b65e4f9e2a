#pragma once
// Registers the FiskalPro device dialog with the dialog factory.
void RegisterFiskalProDialogs();
