#pragma once
// Owning list of keyed texts, in the order they were added.
#include <memory>
#include <vector>

#include "posa/POSAKeyedString.h"
#include "posa/POSAList.h"

class TPOSAKeyedStrings : public TPOSAOwningList<TPOSAKeyedString> {};
