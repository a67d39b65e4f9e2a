#include "library/POSAGlProcs.h"

#include "platform/ConvertError.h"

#include "CommaLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <csignal>

namespace fs = std::filesystem;
using platform::EConvertError;

namespace {

Currency Raw(std::int64_t raw) { return Currency::fromRaw(raw); }

struct AmountCase { std::int64_t raw; const char* text; };
const AmountCase kAmountTexts[] = {
    {0, "0"},
    {15000, "1.5"},
    {125000, "12.5"},
    {1000000, "100"},
    {1, "0.0001"},
    {-1, "-0.0001"},
    {5000, "0.5"},
    {-12345678000, "-1234567.8"},
    {1234567890123456, "123456789012.346"},
    {-1234567890123455, "-123456789012.346"},
    {INT64_MAX, "922337203685478"},
    {INT64_MIN, "-922337203685478"},
};

TEST(CurrencyText, WritesPlainDotText)
{
    for (const AmountCase& c : kAmountTexts)
        EXPECT_EQ(CurrToStrDot(Raw(c.raw)), c.text) << c.raw;
}

TEST(CurrencyText, ReadsBackRoundingToTheNearestCount)
{
    struct Case { const char* text; std::int64_t raw; };
    const Case cases[] = {
        {"12.5", 125000}, {"0.00004", 0}, {"-3", -30000}, {"1.23456", 12346},
        {"0.00005", 0} /* tie to even */, {"0.00015", 2}, {"+7", 70000}, {".5", 5000},
        {"5.", 50000}, {"1e2", 1000000}, {" 2.5 ", 25000}, {"-0.0001", -1},
        {"922337203685477.5807", INT64_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrDotToCurr(c.text).raw(), c.raw) << c.text;
}

TEST(CurrencyText, RefusesTextsThatAreNoPlainNumber)
{
    for (const char* text : {"", "1,5", "1 000.00", "abc", "1.2.3", "-", ".", "1e", "0x10", "nan",
                             "inf", "12a"}) {
        try {
            StrDotToCurr(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "'" + std::string(text) + "' is not a valid floating point value");
        }
    }
    EXPECT_THROW(StrDotToCurr("1e16"), platform::EInvalidOp);
    EXPECT_THROW(StrDotToFloat("1,5"), EConvertError);
}

TEST(CurrencyText, RoundTripsEveryFourDecimalAmount)
{
    for (const AmountCase& c : kAmountTexts) {
        if (c.raw > 999999999999999 || c.raw < -999999999999999)
            continue;  // rounded to 15 digits on the way out
        EXPECT_EQ(StrDotToCurr(CurrToStrDot(Raw(c.raw))).raw(), c.raw);
    }
}

TEST(FloatText, FiveDecimalsWithoutGroupSeparators)
{
    EXPECT_EQ(FloatToStrDot(0.5L), "0.50000");
    EXPECT_EQ(FloatToStrDot(-2.0L), "-2.00000");
    EXPECT_EQ(FloatToStrDot(0.49L), "0.49000");
    EXPECT_EQ(FloatToStrDot(0.00005L), "0.00005");
    EXPECT_EQ(FloatToStrDot(1234.5L), "1234.50000");
    EXPECT_EQ(StrDotToFloat(FloatToStrDot(1000.0L)), 1000.0L);
    EXPECT_EQ(StrDotToFloat("-2.5e-3"), -0.0025L);
}

TEST(NumberTexts, SameUnderACommaLocale)
{
    testing_locale::ScopedCommaLocale comma;
    EXPECT_EQ(CurrToStrDot(Raw(-12345678000)), "-1234567.8");
    EXPECT_EQ(StrDotToCurr("1.23456").raw(), 12346);
    EXPECT_EQ(FloatToStrDot(1234.5L), "1234.50000");
    EXPECT_EQ(StrDotToFloat("0.25"), 0.25L);
    EXPECT_THROW(StrDotToCurr("1,5"), EConvertError);
    EXPECT_EQ(DayTimeToXMLStr(EncodeDayNumber(1, 1, 2000), 3661), "2000-01-01T01:01:01.000");
}

TEST(Booleans, OnlyTheLowByteCounts)
{
    EXPECT_EQ(BoolToInt(true), 1);
    EXPECT_EQ(BoolToInt(false), 0);
    EXPECT_TRUE(IntToBool(1));
    EXPECT_FALSE(IntToBool(0));
    EXPECT_FALSE(IntToBool(256));
    EXPECT_TRUE(IntToBool(257));
}

platform::TDateTime Instant(int y, int mo, int d, int h, int mi, int s, int ms)
{
    platform::TDateTime value = 0;
    EXPECT_TRUE(platform::TryEncodeDateTime({y, mo, d, h, mi, s, ms}, value));
    return value;
}

TEST(DateTimeText, MillisecondStamps)
{
    const platform::TDateTime t = Instant(2024, 3, 5, 7, 8, 9, 10);
    EXPECT_EQ(DateTimeToStrMs(true, t), "20240305070809010");
    EXPECT_EQ(DateTimeToStrMs(false, t), "05.03.2024 07:08:09.010");
    EXPECT_EQ(DateTimeToStrMs(true, Instant(2024, 1, 31, 23, 59, 59, 999)), "20240131235959999");
    EXPECT_EQ(DateTimeToStrMs(true, StrMsToDateTime("05.03.2024 07:08:09.010")), "20240305070809010");
    EXPECT_EQ(DateTimeToStrMs(true, StrMsToDateTime("05-03-2024T07:08:09,010xyz")),
              "20240305070809010");
}

TEST(DateTimeText, UnreadableStampsRaiseTheDateEncodeError)
{
    for (const char* text : {"31.02.2024 00:00:00.000", "", "05.03.2024 07:08:09", "aa.03.2024 07:08:09.010",
                             "05.03.2024 24:00:00.000"}) {
        try {
            StrMsToDateTime(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), "Invalid argument to date encode");
        }
    }
}

TEST(DayTimeText, WritesBothLayouts)
{
    const TDayNumber day = EncodeDayNumber(1, 1, 2000);
    EXPECT_EQ(DayTimeToXMLStr(day, 3661), "2000-01-01T01:01:01.000");
    EXPECT_EQ(DayTimeToStr(day, 3661), "01.01.2000 01:01:01");
    EXPECT_EQ(DayTimeToStr(0, 0), "00.00.00 00:00:00");
    EXPECT_EQ(DayTimeToXMLStr(EncodeDayNumber(31, 1, 2024), 86399), "2024-01-31T23:59:59.000");
    EXPECT_EQ(DayTimeToStr(day, 8640000), "01.01.2000 00:00:00");
}

TEST(DayTimeText, ReadsByPosition)
{
    TDayNumber day = 1;
    TTimeValue seconds = 1;
    XMLStrToDayTime("2000-01-01T01:01:01.999+01:00", day, seconds);
    EXPECT_EQ(day, EncodeDayNumber(1, 1, 2000));
    EXPECT_EQ(seconds, 3661);
    StrToDayTime("01.01.2000 25:00:00", day, seconds);
    EXPECT_EQ(day, EncodeDayNumber(1, 1, 2000));
    EXPECT_EQ(seconds, EncodeTimeValue(25, 0, 0, tuSeconds, false));
    StrToDayTime("31.02.2023 10:00:00", day, seconds);
    EXPECT_EQ(day, 0);
    EXPECT_EQ(seconds, 36000);
}

TEST(DayTimeText, FieldThatIsNoNumberRaisesAndClearsTheOutputs)
{
    struct Case { const char* text; const char* field; bool xml; };
    const Case cases[] = {
        {"2000-0x-01T01:01:01", "0x", true},
        {"2000-01-01T01:01", "", true},
        {"01.01.2000 01:01:xx", "xx", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        TDayNumber day = 5;
        TTimeValue seconds = 5;
        try {
            if (c.xml)
                XMLStrToDayTime(c.text, day, seconds);
            else
                StrToDayTime(c.text, day, seconds);
            ADD_FAILURE() << "accepted '" << c.text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(c.field) + "' is not a valid integer value");
        }
        EXPECT_EQ(day, 0);
        EXPECT_EQ(seconds, 0);
    }
}

class VatLevelNodesTest : public ::testing::Test {
protected:
    platform::XmlNode levels[5];
    platform::XmlDocument doc;

    void Distribute(const std::string& children)
    {
        ASSERT_TRUE(doc.loadFromBytes("<vat>" + children + "</vat>"));
        GetVatLevelNodes(doc.root(), "id", levels[0], levels[1], levels[2], levels[3], levels[4]);
    }
    std::string Mark(int level) const
    {
        return levels[level].isNull() ? "-" : levels[level].attribute("m");
    }
};

TEST_F(VatLevelNodesTest, FillsAllFiveInAnyOrder)
{
    Distribute(R"(<l id="3" m="c"/><l id="0" m="z"/><x id="4" m="d"/><l id="1" m="a"/><l id="2" m="b"/>)");
    EXPECT_EQ(Mark(0) + Mark(1) + Mark(2) + Mark(3) + Mark(4), "zabcd");
}

TEST_F(VatLevelNodesTest, IgnoresUnknownIdsAndChildrenWithoutTheAttribute)
{
    Distribute(R"(<l id="0" m="z"/><l id="7" m="seven"/><l id="256" m="big"/><l m="none"/><l id="2" m="b"/>)");
    EXPECT_EQ(Mark(0) + Mark(1) + Mark(2) + Mark(3) + Mark(4), "z-b--");
}

TEST_F(VatLevelNodesTest, LaterChildReplacesAndReadingStopsWhenComplete)
{
    Distribute(R"(<l id="1" m="first"/><l id="1" m="a"/><l id="0" m="z"/><l id="2" m="b"/><l id="3" m="c"/><l id="4" m="d"/><l id="0" m="sixth"/><l id="x"/>)");
    EXPECT_EQ(Mark(0) + Mark(1) + Mark(2) + Mark(3) + Mark(4), "zabcd");
}

TEST_F(VatLevelNodesTest, NonIntegerIdRaisesKeepingWhatWasFound)
{
    EXPECT_THROW(Distribute(R"(<l id="2" m="b"/><l id="two"/>)"), EConvertError);
    EXPECT_EQ(Mark(2), "b");
    platform::XmlNode none;
    GetVatLevelNodes(none, "id", levels[0], levels[1], levels[2], levels[3], levels[4]);
    EXPECT_TRUE(levels[2].isNull());
}

TEST(XmlText, DocumentBecomesWindows1250Bytes)
{
    platform::XmlDocument doc;
    doc.createRoot("lumo").appendElement("name", "Příliš žluťoučký kůň");
    std::string text;
    XMLDocToStr(doc, text);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"windows-1250\"?>", 0), 0u) << text;
    EXPECT_NE(text.find("P\xF8\xED" "li\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2"), std::string::npos);
    std::ostringstream stream;
    stream << "head:";
    SaveXMLDocToStream(doc, stream);
    EXPECT_EQ(stream.str(), "head:" + text);
}

class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name)
    {
        if (const char* value = std::getenv(name)) {
            had_ = true;
            old_ = value;
        }
    }
    ~EnvGuard() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }
    void set(const std::string& value) { setenv(name_, value.c_str(), 1); }
    void unset() { unsetenv(name_); }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("lumo-lib-" + std::to_string(::getpid()) + "-"
                                            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    void Write(const std::string& name, const std::string& content) const
    {
        std::ofstream(Path(name), std::ios::binary) << content;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    int TmpFiles() const
    {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(dir_))
            count += entry.path().extension() == ".tmp" || entry.path().extension() == ".part";
        return count;
    }
    fs::path dir_;
};

using SpecialFolderTest = TempFolderTest;

TEST_F(SpecialFolderTest, CommonFolderFromProgramDataWithTrailingSlash)
{
    EnvGuard programData("PROGRAMDATA");
    programData.set(dir_.string());
    EXPECT_EQ(GetCommonAppDataDir(), dir_.string() + "/");
    programData.set((dir_ / "missing").string());
    EXPECT_EQ(GetCommonAppDataDir(), "");
}

TEST_F(SpecialFolderTest, UserAndTemporaryFolders)
{
    EnvGuard data("XDG_DATA_HOME");
    EnvGuard home("HOME");
    EnvGuard tmp("TMPDIR");
    data.set(dir_.string() + "/data");
    EXPECT_EQ(GetSpecialDir(5), dir_.string() + "/data/");
    data.unset();
    home.set(dir_.string());
    EXPECT_EQ(GetSpecialDir(5), dir_.string() + "/.local/share/");
    tmp.set(dir_.string() + "/t/");
    EXPECT_EQ(GetSpecialDir(19), dir_.string() + "/t/");  // not doubled
    EXPECT_EQ(GetSpecialDir(20), "/");
    EXPECT_EQ(GetSpecialDir(17), "");
}

using SafeCopyFileTest = TempFolderTest;

// Runs the copy in a process whose files cannot grow past `limit` bytes and
// exits with 0 when the copy reported failure.
void CopyUnderFileSizeLimit(const std::string& source, const std::string& target, rlim_t limit)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit size{};
    size.rlim_cur = size.rlim_max = limit;
    setrlimit(RLIMIT_FSIZE, &size);
    std::_Exit(SafeCopyFile(source, target) ? 1 : 0);
}

TEST_F(SafeCopyFileTest, ReplacesAnExistingTarget)
{
    Write("new.txt", "new content");
    Write("target.txt", "old");
    EXPECT_TRUE(SafeCopyFile(Path("new.txt"), Path("target.txt")));
    EXPECT_EQ(Read("target.txt"), "new content");
    EXPECT_EQ(Read("new.txt"), "new content");
    EXPECT_EQ(TmpFiles(), 0);
    EXPECT_TRUE(SafeCopyFile(Path("new.txt"), Path("fresh.txt")));
    EXPECT_EQ(Read("fresh.txt"), "new content");
}

TEST_F(SafeCopyFileTest, RefusesWithoutTouchingAnything)
{
    Write("source.txt", "data");
    Write("target.txt", "old");
    fs::create_directory(dir_ / "sub");
    struct Case { std::string source, target; };
    const Case cases[] = {
        {"", Path("target.txt")},
        {Path("source.txt"), ""},
        {Path("missing.txt"), Path("target.txt")},
        {Path("sub"), Path("target.txt")},                   // not a file
        {Path("source.txt"), Path("nowhere/target.txt")},    // folder missing
        {Path("source.txt"), Path("sub")},                   // target is a folder
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(SafeCopyFile(c.source, c.target)) << c.source << " -> " << c.target;
        EXPECT_EQ(Read("target.txt"), "old");
        EXPECT_EQ(TmpFiles(), 0);
    }
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
    EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
}

TEST_F(SafeCopyFileTest, FailedWriteKeepsTheOldTarget)
{
    Write("source.txt", std::string(200000, 'x'));
    Write("target.txt", "old");
    // The copy runs into the file size limit half way, like a full disk.
    EXPECT_EXIT(CopyUnderFileSizeLimit(Path("source.txt"), Path("target.txt"), 50000),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Read("target.txt"), "old");
    EXPECT_EQ(TmpFiles(), 0);
}

}  // namespace
