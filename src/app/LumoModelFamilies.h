#pragma once
// Tells the factories about every model family built into this program;
// runs before the configuration is read, which creates the instances.
void RegisterLumoModelFamilies();
