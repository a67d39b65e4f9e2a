#pragma once
// Tells the factories about every model family built into this program and
// its device dialogs; runs before the configuration is read, which creates
// the instances.
void RegisterLumoModelFamilies();
