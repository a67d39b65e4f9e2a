#pragma once
// Registers the EFox device dialog with the dialog factory.
void RegisterEFoxDialogs();
