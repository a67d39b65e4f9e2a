// Settings written once as rows, and result-code tables.
#include "deviceedge/CfgXml.h"
#include "deviceedge/CodeTexts.h"
#include "deviceedge/RoundCfg.h"
#include "devices/common/SettingRows.h"
#include "platform/ConvertError.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Holds one value for each kind of row. The initial values matter: they are what a load leaves
// behind for an element the XML lacks.
struct Settings {
    std::uint8_t port = 1;
    std::uint32_t wait = 10000;
    bool log = false;
    std::string folder = "/srv";
    Currency rate;
    devcfg::TRoundCfg round;
    int mode = 0;

    // The rows write back into this object on load, and the mode row captures `this`, so the
    // object must outlive the rows it returns.
    devcfg::TSettingRows Rows()
    {
        using namespace devcfg;
        // Row order is element order in the saved XML. On load, a mode text other than "reg"
        // becomes 0.
        return {IntRow("comPort", port),
                IntRow("rsWait", wait),
                BoolRow("log", log),
                TextRow("folder", folder),
                CurrRow("rate", rate),
                PartRow("round", round),
                TextRow("mode", [this](const std::string& v) { mode = v == "reg" ? 1 : 0; },
                        [this] { return std::string(mode ? "reg" : "nonReg"); })};
    }
};

std::string Written(Settings& settings)
{
    platform::XmlDocument document;
    devcfg::SaveSettings(document.createRoot("instance"), settings.Rows());
    const std::string bytes = document.saveToBytes();
    // Cuts off the XML declaration so tests compare the elements alone. Without an `<instance>`
    // tag, find gives npos and substr throws std::out_of_range.
    return bytes.substr(bytes.find("<instance>"));
}

TEST(SettingRows, WrittenInTableOrderAndReadBack)
{
    Settings settings;
    settings.round.SetDefaults();
    // The raw value counts ten-thousandths: 200000 / 10000 is written as 20.
    settings.rate = Currency::fromRaw(200000);
    settings.mode = 1;
    const std::string xml = Written(settings);
    EXPECT_EQ(xml,
              "<instance><comPort>1</comPort><rsWait>10000</rsWait><log>0</log><folder>/srv</folder>"
              "<rate>20</rate><round><minimal>0.01</minimal><upBorder>0.005</upBorder><upBorderIncl>1</upBorderIncl>"
              "</round><mode>reg</mode></instance>\r\n");

    platform::XmlDocument document;
    // Written() cut the declaration off, so one is put back before parsing.
    ASSERT_TRUE(document.loadFromBytes("<?xml version=\"1.0\" encoding=\"windows-1250\"?>" + xml));
    Settings read;
    // Differs from the 10000 in the XML, so the final comparison fails if rsWait is not loaded.
    read.wait = 1;
    devcfg::LoadSettings(document.root(), read.Rows());
    EXPECT_EQ(Written(read), xml);
}

TEST(SettingRows, AMissingElementKeepsItsValueAndABadNumberRaises)
{
    platform::XmlDocument document;
    // 258 is 256 + 2, so the port becomes 2; 7 is nonzero, so log becomes true.
    ASSERT_TRUE(document.loadFromBytes("<instance><comPort>258</comPort><log>7</log></instance>"));
    Settings settings;
    devcfg::LoadSettings(document.root(), settings.Rows());
    EXPECT_EQ(settings.port, 2);  // a byte keeps its low eight bits
    EXPECT_TRUE(settings.log);
    EXPECT_EQ(settings.wait, 10000u);
    EXPECT_EQ(settings.folder, "/srv");

    ASSERT_TRUE(document.loadFromBytes("<instance><rsWait>soon</rsWait></instance>"));
    EXPECT_THROW(devcfg::LoadSettings(document.root(), settings.Rows()), platform::EConvertError);
}

TEST(CfgXml, AConfiguredWaitIsNeverNegative)
{
    // Negative waits must become 0: a plain conversion of -1 to 32 unsigned bits would give
    // 4294967295 ms, some 49 days.
    const struct {
        std::int64_t configured;
        std::uint32_t waitMs;
    } cases[] = {{-2147483648LL, 0u}, {-1, 0u}, {0, 0u}, {1, 1u}, {15000, 15000u}, {2147483647LL, 2147483647u},
                 {0x1FFFFFFFFLL, 0xFFFFFFFFu}};
    for (const auto& c : cases)
        EXPECT_EQ(devcfg::WaitMs(c.configured), c.waitMs) << c.configured;
}

TEST(CodeTexts, LookupWithFallback)
{
    static constexpr devcommon::TCodeText table[] = {{0, ""}, {106, "bad value"}, {297, "internal error"}};
    EXPECT_EQ(devcommon::IndexOfCode(table, 106), 1);
    EXPECT_EQ(devcommon::IndexOfCode(table, 999), -1);
    // The fallback is a table index, not a code: 2 is the row of 297.
    EXPECT_EQ(devcommon::IndexOfCodeOr(table, 999, 2), 2);
    EXPECT_EQ(devcommon::TextAt(table, 2), "internal error");
    EXPECT_EQ(devcommon::TextAt(table, 3), "");
    // -1 is what IndexOfCode gives for an unknown code, so its result can go straight to TextAt
    // and yields an empty text.
    EXPECT_EQ(devcommon::TextAt(table, -1), "");
    EXPECT_EQ(devcommon::CodeText(table, 106), "bad value");
    EXPECT_EQ(devcommon::CodeText(table, 5, "unknown"), "unknown");
}

}  // namespace
