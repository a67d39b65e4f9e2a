// The program registers every model family that the build lists, with its
// dialogs, in one call at start.
#include "app/LumoModelFamilies.h"
#include "framework/LumoFactories.h"
#include "framework/LumoHwInstance.h"
#include "framework/LumoHwTypes.h"
#include "framework/ui/LumoFormFactories.h"

#include <gtest/gtest.h>

namespace {

TEST(ModelFamilies, EveryListedFamilyAndItsDialogsAreRegistered)
{
    RegisterLumoModelFamilies();
    for (TLumoHwType type : {LumoHw::FT4000, LumoHw::EFT4000}) {
        SCOPED_TRACE(static_cast<int>(type));
        const TLumoHwFamily* family = FindHwFamily(type);
        ASSERT_NE(family, nullptr);
        EXPECT_TRUE(family->createHwInstance);
        EXPECT_TRUE(family->createSupportedHw);
        EXPECT_TRUE(HasInstanceForm(type));
        auto instance = CreateHwInstance(type, nullptr);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->GetHwType(), type);
    }
}

}  // namespace
