// The answers kept for resends: found by caller and request id with the
// request's content, whichever store of the boot wrote them, alive for a
// day of the store's own time whatever the wall clock does and however
// often Lumo starts, and gone by whole hours.
#include "engine/LumoKeptAnswers.h"
#include "common/FullDisk.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t SecondMs = 1000;
constexpr std::int64_t MinuteMs = 60 * SecondMs;
constexpr std::int64_t HourMs = 60 * MinuteMs;
const platform::LocalDateTime Noon{2026, 12, 14, 12, 0, 0, 0};

TLumoKeptAnswer Entry(const std::string& author, const std::string& id, const std::string& answer)
{
    TLumoKeptAnswer kept;
    kept.authorId = author;
    kept.requestId = id;
    kept.content = "obsah " + id;
    kept.source = "Data/In/predaj č.arq";
    kept.answer = answer;
    return kept;
}

class KeptAnswersTest : public testing::Test {
protected:
    std::string Tmp() const { return dir.path().toStdString() + "/Tmp/"; }
    std::unique_ptr<TLumoKeptAnswers> Open(int maxEntries = TLumoKeptAnswers::MaxEntries)
    {
        return std::make_unique<TLumoKeptAnswers>(Tmp(), TLumoKeptAnswers::RemovalsPerExpire, maxEntries);
    }
    bool Found(TLumoKeptAnswers& kept, const std::string& id = "{1D-č}")
    {
        return kept.Find("LEDRA ľ", id).has_value();
    }

    // What lies in the store's folder besides the note of the boot's time.
    static int Left(const TLumoKeptAnswers& kept)
    {
        int left = 0;
        for (const auto& entry : fs::directory_iterator(kept.Folder()))
            left += entry.path().filename().string().rfind("boot-", 0) != 0;
        return left;
    }

    QTemporaryDir dir;
    platform::SimulatedClock clock{Noon};
    platform::ScopedClock installed{clock};
};

TEST_F(KeptAnswersTest, FindsTheEntryOfItsCallerAndIdOnly)
{
    auto kept = Open();
    const std::string answer = "<lumo>účtenka ř ž ô ů €</lumo>";
    ASSERT_TRUE(kept->Keep(Entry("LEDRA ľ", "{1D-č}", answer)));
    const auto found = kept->Find("LEDRA ľ", "{1D-č}");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->answer, answer);
    EXPECT_EQ(found->content, "obsah {1D-č}");
    EXPECT_EQ(found->source, "Data/In/predaj č.arq");
    EXPECT_FALSE(found->outcomeUnknown);
    EXPECT_FALSE(kept->Find("OTHER", "{1D-č}")) << "another caller's id is its own";
    EXPECT_FALSE(kept->Find("LEDRA ľ", "{1D-ř}"));
    // Found again after a restart.
    EXPECT_TRUE(Found(*Open()));
}

// The wall clock set back or forward while Lumo runs changes no entry's
// age: it lives its day of the monotonic clock, then goes.
struct ClockCase {
    const char* name;
    platform::LocalDateTime wallAfterKeep;
};

class KeptAnswersClock : public KeptAnswersTest, public testing::WithParamInterface<ClockCase> {};

TEST_P(KeptAnswersClock, EntryLivesADayOfTheStoresTime)
{
    auto kept = Open();
    ASSERT_TRUE(kept->Keep(Entry("LEDRA ľ", "{1D-č}", "<lumo/>")));
    clock.set(GetParam().wallAfterKeep);
    EXPECT_TRUE(Found(*kept));
    clock.sleepMs(23 * HourMs);
    kept->Expire();
    EXPECT_TRUE(Found(*kept)) << "a day has not passed";
    clock.sleepMs(2 * HourMs + 1000);
    kept->Expire();
    EXPECT_FALSE(Found(*kept)) << "a day and its hour have passed";
    EXPECT_EQ(kept->Count(), 0);
    EXPECT_EQ(Left(*kept), 0) << "its hour's folder went whole";
}

INSTANTIATE_TEST_SUITE_P(Wall, KeptAnswersClock,
                         testing::Values(ClockCase{"Unchanged", Noon},
                                         ClockCase{"SetBackTwoDays", {2026, 12, 12, 12, 0, 0, 0}},
                                         ClockCase{"SetForwardTwoDays", {2026, 12, 16, 12, 0, 0, 0}},
                                         ClockCase{"SetForwardAYear", {2027, 12, 14, 12, 0, 0, 0}}),
                         [](const testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

struct DayLaterCase {
    const char* name;
    bool reboot;  // the machine started again, else it ran on
};

// A start with the clock set back finds entries dated in its future: they
// count as written just now, live their day and go, never for ever. So
// within the boot and after the machine started again.
class KeptAnswersSetBack : public KeptAnswersTest, public testing::WithParamInterface<DayLaterCase> {};

TEST_P(KeptAnswersSetBack, EntryDatedInTheFutureAtAStartLivesOneDay)
{
    ASSERT_TRUE(Open()->Keep(Entry("LEDRA ľ", "{1D-č}", "<lumo/>")));
    if (GetParam().reboot)
        clock.reboot();
    clock.set({2026, 11, 14, 12, 0, 0, 0});  // a month back
    auto kept = Open();
    EXPECT_TRUE(Found(*kept));
    clock.sleepMs(23 * HourMs);
    kept->Expire();
    EXPECT_TRUE(Found(*kept));
    clock.sleepMs(3 * HourMs);
    kept->Expire();
    EXPECT_FALSE(Found(*kept));
    // A later start does not bring it back.
    EXPECT_FALSE(Found(*Open()));
}

INSTANTIATE_TEST_SUITE_P(Machine, KeptAnswersSetBack,
                         testing::Values(DayLaterCase{"RanOn", false}, DayLaterCase{"StartedAgain", true}),
                         [](const testing::TestParamInfo<DayLaterCase>& info) { return std::string(info.param.name); });

// A start a day later gives the old hours up, whether the machine ran on
// meanwhile or was started again with its clock keeping the time.
class KeptAnswersDayLater : public KeptAnswersTest, public testing::WithParamInterface<DayLaterCase> {
protected:
    void Pass(std::int64_t ms, const platform::LocalDateTime& wall)
    {
        if (GetParam().reboot)
            clock.reboot();
        else
            clock.sleepMs(ms);
        clock.set(wall);
    }
};

TEST_P(KeptAnswersDayLater, EntryOfTheDayBeforeIsGoneAtTheNextStart)
{
    ASSERT_TRUE(Open()->Keep(Entry("LEDRA ľ", "{1D-č}", "<lumo/>")));
    Pass(23 * HourMs, {2026, 12, 15, 11, 0, 0, 0});
    EXPECT_TRUE(Found(*Open())) << "23 hours old";
    Pass(3 * HourMs, {2026, 12, 15, 14, 0, 0, 0});
    auto kept = Open();
    EXPECT_FALSE(Found(*kept)) << "26 hours old";
    kept->Expire();
    EXPECT_EQ(Left(*kept), 0) << "its hour's folder went whole";
}

INSTANTIATE_TEST_SUITE_P(Machine, KeptAnswersDayLater,
                         testing::Values(DayLaterCase{"RanOn", false}, DayLaterCase{"StartedAgain", true}),
                         [](const testing::TestParamInfo<DayLaterCase>& info) { return std::string(info.param.name); });

// Expiry takes the old hours whole and empties them a bounded part at a
// time, never looking at the entries of the hours that stay.
TEST_F(KeptAnswersTest, ExpiryRemovesABoundedPartPerCall)
{
    constexpr int Removals = 5;
    auto kept = std::make_unique<TLumoKeptAnswers>(Tmp(), Removals);
    const int entries = Removals + 2;
    for (int i = 0; i < entries; ++i)
        ASSERT_TRUE(kept->Keep(Entry("LEDRA ľ", "{" + std::to_string(i) + "}", "<lumo/>")));
    clock.sleepMs(26 * HourMs);
    ASSERT_TRUE(kept->Keep(Entry("LEDRA ľ", "{nový}", "<lumo/>")));
    EXPECT_EQ(kept->Expire(), Removals);
    EXPECT_FALSE(Found(*kept, "{6}")) << "its hour was given up at once";
    EXPECT_EQ(kept->Expire(), 2);
    EXPECT_TRUE(Found(*kept, "{nový}"));
    EXPECT_EQ(kept->Count(), 1);
}

// Lumo started again and again, each run keeping one sale, or one-shot
// runs beside a running Lumo each keeping one: every store of the boot
// counts the same time, so no start moves it ahead, and the running one
// finds what the others kept, in whichever hour they kept it.
struct StartsCase {
    const char* name;
    bool running;  // a store stays open all along and is asked at the end
};

class KeptAnswersStarts : public KeptAnswersTest, public testing::WithParamInterface<StartsCase> {};

TEST_P(KeptAnswersStarts, NoStartMovesTheStoresTimeAhead)
{
    constexpr int Runs = 30;
    auto running = GetParam().running ? Open() : nullptr;
    const std::int64_t start = Open()->NowSeconds();
    for (int i = 0; i < Runs; ++i) {
        auto run = Open();
        clock.sleepMs(2 * SecondMs);  // the run takes its sale
        ASSERT_TRUE(run->Keep(Entry("LEDRA ľ", "{predaj č." + std::to_string(i) + "}", "<lumo>ô " + std::to_string(i) + "</lumo>")));
        clock.sleepMs(1400);
    }
    auto last = running ? std::move(running) : Open();
    EXPECT_LE(last->NowSeconds() - start, Runs * 34 / 10 + 1) << "the store's time is the time that passed";
    for (int i = 0; i < Runs; ++i) {
        const auto found = last->Find("LEDRA ľ", "{predaj č." + std::to_string(i) + "}");
        ASSERT_TRUE(found) << "sale " << i;
        EXPECT_EQ(found->answer, "<lumo>ô " + std::to_string(i) + "</lumo>");
    }
}

INSTANTIATE_TEST_SUITE_P(Lumo, KeptAnswersStarts,
                         testing::Values(StartsCase{"StartedAgainAfterEachSale", false},
                                         StartsCase{"OneShotsBesideARunningOne", true}),
                         [](const testing::TestParamInfo<StartsCase>& info) { return std::string(info.param.name); });

// The wall clock set ahead (two days) before a start, and set right again
// before the next: the entries kept before either keep their age.
TEST_F(KeptAnswersTest, WallClockSetAheadBeforeAStartKeepsTheEntries)
{
    ASSERT_TRUE(Open()->Keep(Entry("LEDRA ľ", "{1D-č}", "<lumo/>")));
    clock.sleepMs(MinuteMs);
    clock.set({2026, 12, 16, 12, 1, 0, 0});
    auto ahead = Open();
    EXPECT_TRUE(Found(*ahead)) << "a minute old";
    ASSERT_TRUE(ahead->Keep(Entry("LEDRA ľ", "{1D-ř}", "<lumo/>")));
    clock.sleepMs(MinuteMs);
    clock.set({2026, 12, 14, 12, 2, 0, 0});
    auto right = Open();
    EXPECT_TRUE(Found(*right));
    EXPECT_TRUE(Found(*right, "{1D-ř}"));
    EXPECT_EQ(right->NowSeconds(), ahead->NowSeconds());
}

// The machine's first start of a boot goes on from the wall clock, or from
// the newest entry's own time where the wall clock is behind it, never
// from the end of that entry's hour.
TEST_F(KeptAnswersTest, ANewBootGoesOnFromTheNewestEntrysOwnTime)
{
    clock.set({2026, 12, 14, 12, 10, 0, 0});
    auto first = Open();
    ASSERT_TRUE(first->Keep(Entry("LEDRA ľ", "{1D-č}", "<lumo/>")));
    const std::int64_t written = first->NowSeconds();
    clock.reboot();
    clock.set(Noon);  // ten minutes back
    auto kept = Open();
    EXPECT_EQ(kept->NowSeconds(), written);
    clock.sleepMs(MinuteMs);
    ASSERT_TRUE(kept->Keep(Entry("LEDRA ľ", "{1D-ř}", "<lumo/>")));
    clock.reboot();
    clock.set({2026, 12, 14, 12, 30, 0, 0});  // the wall clock is ahead of both
    auto later = Open();
    EXPECT_EQ(later->NowSeconds(), written + 20 * 60);
    EXPECT_TRUE(Found(*later));
    EXPECT_TRUE(Found(*later, "{1D-ř}"));
}

// Entries written before this store noted its boot's time (h<hour> folders
// whose hours ran ahead of the wall clock with every start) are found
// within their day and go after it: the store goes on from the newest of
// them, as they were dated, and runs ahead no further.
TEST_F(KeptAnswersTest, EntriesOfTheFormerStoreAreFoundWithinTheirDay)
{
    std::int64_t wall = 0;
    {
        QTemporaryDir other;
        wall = TLumoKeptAnswers(other.path().toStdString()).NowSeconds();
    }
    const std::int64_t ahead = wall + 30 * 60 * 60;  // thirty starts ahead
    const std::vector<std::pair<std::string, std::int64_t>> former{{"{predaj-1}", ahead - 22 * 60 * 60},
                                                                   {"{predaj-2}", ahead}};
    for (const auto& [id, written] : former) {
        const std::string folder = Tmp() + "Kept/h" + std::to_string(written / TLumoKeptAnswers::BucketSeconds) + "/";
        fs::create_directories(folder);
        TLumoKeptAnswers scratch(dir.path().toStdString() + "/scratch/");  // names its file as the store does
        ASSERT_TRUE(scratch.Keep(Entry("LEDRA ľ", id, "<lumo>€</lumo>")));
        for (const auto& file : fs::recursive_directory_iterator(scratch.Folder()))
            if (file.path().extension() == ".kept") {
                std::ifstream in(file.path(), std::ios::binary);
                std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                const std::size_t at = text.find("written=");
                text.replace(at, text.find('\n', at) - at, "written=" + std::to_string(written));
                std::ofstream(folder + file.path().filename().string(), std::ios::binary) << text;
            }
        fs::remove_all(scratch.Folder());
    }
    auto kept = Open();
    EXPECT_GE(kept->NowSeconds(), ahead) << "no entry is dated in the store's future";
    EXPECT_TRUE(Found(*kept, "{predaj-1}"));
    EXPECT_TRUE(Found(*kept, "{predaj-2}"));
    clock.sleepMs(23 * HourMs);
    EXPECT_TRUE(Found(*Open(), "{predaj-2}")) << "23 hours old";
    clock.sleepMs(2 * HourMs);
    EXPECT_FALSE(Found(*Open(), "{predaj-2}")) << "25 hours old";
}

// At its limit the store gives up its oldest hour only when every entry of
// it is over an hour old; young entries stay beyond the limit, said on
// the error output, rather than a resend of one of them being carried out.
struct CapCase {
    const char* name;
    std::int64_t olderBy;  // the first entries were kept this long before the rest
    bool firstStay;
    const char* said;
};

class KeptAnswersCap : public KeptAnswersTest, public testing::WithParamInterface<CapCase> {};

TEST_P(KeptAnswersCap, NeverGivesUpAYoungEntry)
{
    constexpr int Cap = 5;
    const CapCase& c = GetParam();
    auto kept = Open(Cap);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(kept->Keep(Entry("LEDRA ľ", "{prvý " + std::to_string(i) + "}", "<lumo/>")));
    clock.sleepMs(c.olderBy);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(kept->Keep(Entry("LEDRA ľ", "{ďalší " + std::to_string(i) + "}", "<lumo/>")));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(kept->Keep(Entry("LEDRA ľ", "{nový}", "<lumo/>")));
    ASSERT_TRUE(kept->Keep(Entry("LEDRA ľ", "{nový 2}", "<lumo/>")));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Found(*kept, "{prvý " + std::to_string(i) + "}"), c.firstStay) << i;
    for (const char* id : {"{ďalší 0}", "{ďalší 1}", "{nový}", "{nový 2}"})
        EXPECT_TRUE(Found(*kept, id)) << id;
    EXPECT_EQ(Found(*Open(Cap), "{prvý 0}"), c.firstStay) << "after a restart too";
}

INSTANTIATE_TEST_SUITE_P(
    Limit, KeptAnswersCap,
    testing::Values(CapCase{"AllInOneHour", MinuteMs, true, "mladší než hodina"},
                    CapCase{"OldestHourUnderAnHourOld", 90 * MinuteMs, true, "mladší než hodina"},
                    CapCase{"OldestHourOverAnHourOld", 3 * HourMs, false, "nejstarší hodina jde dřív"}),
    [](const testing::TestParamInfo<CapCase>& info) { return std::string(info.param.name); });

// A run killed while it wrote an entry leaves "<entry>.<GUID>.part" in the
// hour's folder: no entry, so it never counts toward the limit (here it
// would have given up the hour of a whole entry). The sweep after a kill
// removes it once it is older than a write in progress can be; one just
// written (another Lumo's write in progress) stays until then.
TEST_F(KeptAnswersTest, PartialEntriesNeverCountAndGoOnceOld)
{
    constexpr int Cap = 3;
    constexpr std::int64_t WriteInProgressSeconds = 60;
    ASSERT_TRUE(Open(Cap)->Keep(Entry("LEDRA ľ", "{1D-č}", "<lumo>ž</lumo>")));
    fs::path hour;
    for (const auto& entry : fs::directory_iterator(Tmp() + "Kept"))
        if (entry.is_directory())
            hour = entry.path();
    ASSERT_FALSE(hour.empty());
    const std::string dead =
        (hour / "0123456789abcdef0123456789abcdef01234567.kept.{5A3C0E11-2B4D-4F6A-8C9E-0A1B2C3D4E5F}.part").string();
    const std::string living =
        (hour / "76543210fedcba9876543210fedcba9876543210.kept.{6B4D1F22-3C5E-4A7B-9D0F-1B2C3D4E5F60}.part").string();
    const auto setAge = [](const std::string& file, std::int64_t seconds) {
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
    };
    for (const std::string& part : {dead, living})
        std::ofstream(part, std::ios::binary) << "author=4c45445241\nid=7b32442dc599\ncontent=účtenka";
    setAge(dead, 60 * 60);
    clock.sleepMs(2 * HourMs);  // the whole entry's hour is over an hour old

    auto kept = Open(Cap);
    EXPECT_EQ(kept->Count(), 1) << "only the whole entry counts";
    ASSERT_TRUE(kept->Keep(Entry("LEDRA ľ", "{2D-ř}", "<lumo/>")));
    EXPECT_TRUE(Found(*kept)) << "its hour is not given up for the partial files";

    EXPECT_EQ(kept->RemoveLeftParts(WriteInProgressSeconds), std::vector<std::string>{dead});
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(living)) << "a write in progress";
    // Its writer was killed after all: it goes at a later sweep.
    setAge(living, WriteInProgressSeconds);
    EXPECT_EQ(kept->RemoveLeftParts(WriteInProgressSeconds), std::vector<std::string>{living});
    EXPECT_TRUE(kept->RemoveLeftParts(WriteInProgressSeconds).empty());
    EXPECT_TRUE(Found(*kept));
    EXPECT_EQ(kept->Count(), 2);
}

// A full disk under Kept: the entry waits in memory and the reason names
// the folder that could not be made and why, not a file that is missing.
TEST_F(KeptAnswersTest, AFullDiskIsNamedAsTheReason)
{
    testfiles::FullDisk disk;
    if (!disk.Available())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    fs::create_directories(Tmp());
    fs::create_directory_symlink(disk.Sub("Kept"), Tmp() + "Kept");
    ASSERT_TRUE(disk.Fill());
    auto kept = Open();
    std::string error;
    EXPECT_FALSE(kept->Keep(Entry("LEDRA ľ", "{1D-č}", "<lumo>ž</lumo>"), &error));
    EXPECT_NE(error.find(Tmp() + "Kept/h"), std::string::npos) << error;
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(error.find("No such file"), std::string::npos) << error;
    EXPECT_TRUE(Found(*kept)) << "from memory";
    EXPECT_FALSE(kept->OnDisk("LEDRA ľ", "{1D-č}"));
    disk.Free();
    EXPECT_EQ(kept->WritePending(&error), 0) << error;
    EXPECT_TRUE(Found(*Open()));
}

}  // namespace
