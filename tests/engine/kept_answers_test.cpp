// The answers kept for resends: found by caller and request id with the
// request's content, alive for a day of the store's own time whatever the
// wall clock does, and gone by whole hours.
#include "engine/LumoKeptAnswers.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t HourMs = 60 * 60 * 1000;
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
    std::unique_ptr<TLumoKeptAnswers> Open() { return std::make_unique<TLumoKeptAnswers>(Tmp()); }
    bool Found(TLumoKeptAnswers& kept, const std::string& id = "{1D-č}")
    {
        return kept.Find("LEDRA ľ", id).has_value();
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
    EXPECT_TRUE(fs::is_empty(kept->Folder())) << "its hour's folder went whole";
}

INSTANTIATE_TEST_SUITE_P(Wall, KeptAnswersClock,
                         testing::Values(ClockCase{"Unchanged", Noon},
                                         ClockCase{"SetBackTwoDays", {2026, 12, 12, 12, 0, 0, 0}},
                                         ClockCase{"SetForwardTwoDays", {2026, 12, 16, 12, 0, 0, 0}},
                                         ClockCase{"SetForwardAYear", {2027, 12, 14, 12, 0, 0, 0}}),
                         [](const testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

// A start with the clock set back finds entries dated in its future: they
// count as written just now, live their day and go, never for ever.
TEST_F(KeptAnswersTest, EntryDatedInTheFutureAtAStartLivesOneDay)
{
    ASSERT_TRUE(Open()->Keep(Entry("LEDRA ľ", "{1D-č}", "<lumo/>")));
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

// A start a day later (the clock kept its time) gives the old hours up.
TEST_F(KeptAnswersTest, EntryOfTheDayBeforeIsGoneAtTheNextStart)
{
    ASSERT_TRUE(Open()->Keep(Entry("LEDRA ľ", "{1D-č}", "<lumo/>")));
    clock.set({2026, 12, 15, 11, 0, 0, 0});
    EXPECT_TRUE(Found(*Open())) << "23 hours old";
    clock.set({2026, 12, 15, 14, 0, 0, 0});
    auto kept = Open();
    EXPECT_FALSE(Found(*kept)) << "26 hours old";
    kept->Expire();
    EXPECT_TRUE(fs::is_empty(kept->Folder()));
}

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

}  // namespace
