#include "library/GlLcProc.h"
#include "library/PREVDtTm.h"
#include "library/Subst.h"

#include "platform/StringResources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class LangModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("lumo-lang-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        program_ = (dir_ / "lumo").string();
        std::ofstream(program_) << "program";
    }
    void TearDown() override
    {
        platform::UnloadResourceModule();
        fs::remove_all(dir_);
    }
    void WriteModule(const std::string& extension, const std::string& content) const
    {
        std::ofstream((dir_ / ("lumo." + extension)).string(), std::ios::binary) << content;
    }
    fs::path dir_;
    std::string program_;
};

TEST_F(LangModuleTest, ModuleBesideTheProgramReplacesAllTexts)
{
    EXPECT_EQ(DayNumberToStr(pcToday), "dnes");
    WriteModule("SKY", "# Slovak\n65290=dnes SK\n");
    EXPECT_EQ(LoadLangModule(program_, "SKY"), (dir_ / "lumo.SKY").string());
    EXPECT_EQ(DayNumberToStr(pcToday), "dnes SK");
    EXPECT_EQ(DayNumberToStr(pcYesterday), "");  // not in the module
}

TEST_F(LangModuleTest, MissingOrBrokenModuleKeepsTheTextsInUse)
{
    EXPECT_EQ(LoadLangModule(program_, "SKY"), "");
    EXPECT_EQ(DayNumberToStr(pcToday), "dnes");
    WriteModule("SKY", "65290=ok\nno equals sign\n");
    EXPECT_EQ(LoadLangModule(program_, "SKY"), "");
    EXPECT_EQ(DayNumberToStr(pcToday), "dnes");
}

TEST_F(LangModuleTest, SecondModuleReplacesTheFirst)
{
    WriteModule("SKY", "65290=jedna\n");
    WriteModule("ENU", "65290=today\n");
    ASSERT_NE(LoadLangModule(program_, "SKY"), "");
    ASSERT_NE(LoadLangModule(program_, "ENU"), "");
    EXPECT_EQ(DayNumberToStr(pcToday), "today");
    EXPECT_EQ(platform::ResourceModulePath(), (dir_ / "lumo.ENU").string());
    EXPECT_EQ(LoadLangModule(program_, ""), program_);
    EXPECT_EQ(DayNumberToStr(pcToday), "dnes");
}

TEST(XmlEndTag, ClosingTag)
{
    EXPECT_EQ(XmlEndTag("item"), "</item>");
}

TEST(ClearIfSame, OnlyTheSameObject)
{
    int a = 0;
    int b = 0;
    int* variable = &a;
    ClearIfSame(&b, variable);
    EXPECT_EQ(variable, &a);
    ClearIfSame(&a, variable);
    EXPECT_EQ(variable, nullptr);

    struct Base { virtual ~Base() = default; };
    struct Derived : Base {};
    Derived d;
    Base* base = &d;
    ClearIfSame(&d, base);
    EXPECT_EQ(base, nullptr);
}

TEST(ExpandSubstPath, RealPathThroughLinks)
{
    const fs::path dir = fs::temp_directory_path() / ("lumo-subst-" + std::to_string(::getpid()));
    fs::create_directories(dir / "real" / "prog");
    fs::create_directory_symlink(dir / "real", dir / "link");
    const std::string real = fs::canonical(dir / "real").string();
    EXPECT_EQ(ExpandSubstPath((dir / "link" / "prog" / "lumo").string()), real + "/prog/lumo");
    EXPECT_EQ(ExpandSubstPath(real + "/prog/../prog/lumo"), real + "/prog/lumo");
    EXPECT_EQ(ExpandSubstPath(""), "");
    std::string folder = "stale";
    GetSubstTarget('S', folder);
    EXPECT_EQ(folder, "");
    fs::remove_all(dir);
}

}  // namespace
