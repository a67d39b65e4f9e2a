#pragma once
// The print templates that the caller dialog offers as automatic
// configuration for the caller's hardware instance.
#include "framework/LumoFactories.h"

class TLumoHwInstance;

// Fills the five templates with the defaults of the instance's hardware type.
void DefaultTransformation(const TLumoHwInstance& instance, TLumoDefaultTemplates& templates);
