/*
 * Maps a VAT level code to the matching named member, returning a reference so that callers can
 * change it in place.
 */
#include "posa/payloads/POSAVats.h"

TPOSAVatLevel& TPOSAVats::Level(int code)
{
    // Must not modify the object, since the const overload calls this one through a const_cast. A
    // code outside 0 to 4 yields Level0.
    switch (code) {
    case 1: return Level1;
    case 2: return Level2;
    case 3: return Level3;
    case 4: return Level4;
    default: return Level0;
    }
}

TPOSASalePrice& TPOSASalePrices::Price(int code)
{
    switch (code) {
    case 1: return Price1;
    case 2: return Price2;
    case 3: return Price3;
    case 4: return Price4;
    // Code 0 and codes out of range both end here, so 7 would select Price0.
    default: return Price0;
    }
}
