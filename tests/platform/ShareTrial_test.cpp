// A share is tried before a till hands a document over through it: a folder
// of this machine needs no trial, a share that carries the exchange passes
// (bindfs), and one whose client breaks it is found out with the right
// reason (the stand-in share: a file held open cannot be removed, as with
// smbnetfs; creates not exclusive; a write cache that holds files back, as
// rclone's, refused by its mount type as every probe passes). A share that
// hides a file removed while open (as sshfs) carries it. No probe file is
// ever left behind, nor what a share hid of it.
#include "platform/ShareTrial.h"

#include "common/SharedMount.h"
#include "platform/MountState.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::TShareLack;

namespace {

enum class TPlace { LocalFolder, Bindfs, BusyOpen, NotExclusive, WriteCache, HideOpen };

struct TTrialCase {
    const char* name;
    TPlace place;
    TShareLack lack;
    const char* says;  // a part of what it lacks, with the system's reason
};

const TTrialCase TrialCases[] = {
    {"LocalFolder", TPlace::LocalFolder, TShareLack::None, ""},
    {"Bindfs", TPlace::Bindfs, TShareLack::None, ""},
    {"RemovalOfAnOpenFileRefused", TPlace::BusyOpen, TShareLack::RemoveWhileOpen,
     "nedovoluje odstranit soubor, který Lumo drží otevřený: "},
    {"CreatesNotExclusive", TPlace::NotExclusive, TShareLack::ExclusiveCreate,
     "nevytváří soubory výhradně: zkušební soubor "},
    {"WritesHeldBackInTheClientsCache", TPlace::WriteCache, TShareLack::ClientCache,
     "drží soubory ve vlastní mezipaměti (fuse.rclone): vytvoření, zápis i odstranění souboru"},
    {"OpenFilesHiddenOnRemoval", TPlace::HideOpen, TShareLack::None, ""},
};

const char* SwitchOf(TPlace place)
{
    switch (place) {
    case TPlace::BusyOpen: return "--busy-open";
    case TPlace::NotExclusive: return "--not-exclusive";
    case TPlace::WriteCache: return "--write-cache";
    case TPlace::HideOpen: return "--hide-open";
    case TPlace::LocalFolder:
    case TPlace::Bindfs: break;
    }
    return "";
}

// The place the watched file lies in, and the folder behind it.
class TrialPlace {
public:
    explicit TrialPlace(TPlace place)
    {
        if (place == TPlace::LocalFolder) {
            folder_ = local_.path().toStdString() + "/pokladňa č. 1/";
            fs::create_directories(folder_);
            own_ = folder_;
            return;
        }
        share_ = place == TPlace::Bindfs ? std::make_unique<testfiles::SharedMount>()
                                          : std::make_unique<testfiles::SharedMount>(QStringList{SwitchOf(place)});
        folder_ = share_->Mount();
        own_ = share_->Own();
    }
    bool Available() const { return !share_ || share_->Available(); }
    std::string Watched() const { return folder_ + "blocek.txt"; }
    // What lies in the folder on its own machine (hidden files waited for).
    std::vector<std::string> Left() const { return testfiles::LeftIn(own_); }

private:
    QTemporaryDir local_;
    std::unique_ptr<testfiles::SharedMount> share_;
    std::string folder_;
    std::string own_;
};

class ShareTrial : public testing::TestWithParam<TTrialCase> {};

TEST_P(ShareTrial, FindsWhatTheShareLacksAndLeavesNoProbe)
{
    const TTrialCase& c = GetParam();
    TrialPlace place(c.place);
    if (!place.Available())
        GTEST_SKIP() << "no share can be mounted here";
    std::string lacks;
    EXPECT_EQ(platform::TryShare(place.Watched(), lacks), c.lack) << lacks;
    if (c.lack == TShareLack::None) {
        EXPECT_EQ(lacks, "");
    } else {
        EXPECT_NE(lacks.find(c.says), std::string::npos) << lacks;
        // A lack a probe found names the probe; one of the mount's type, the type.
        if (c.lack != TShareLack::ClientCache) {
            EXPECT_NE(lacks.find(place.Watched() + ".lumo-probe-"), std::string::npos) << lacks;
        }
    }
    EXPECT_EQ(place.Left(), std::vector<std::string>{});

    // The run's verdict: trusted where it carries; refused where it lacks,
    // told as news once.
    std::string said;
    bool news = false;
    EXPECT_EQ(platform::TShareTrials::OfThisRun().Trusted(place.Watched(), said, news), c.lack == TShareLack::None);
    EXPECT_EQ(news, c.lack != TShareLack::None);
    EXPECT_EQ(platform::TShareTrials::OfThisRun().Trusted(place.Watched(), said, news), c.lack == TShareLack::None);
    EXPECT_FALSE(news) << "said once";
    EXPECT_EQ(said.empty(), c.lack == TShareLack::None) << said;
    EXPECT_EQ(place.Left(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Places, ShareTrial, testing::ValuesIn(TrialCases),
                         [](const testing::TestParamInfo<TTrialCase>& info) { return info.param.name; });

// A share found cut answers no look; the mount it lies on is still named,
// with its type, for the till to say which share to connect again.
TEST(ShareTrialCut, TheCutShareIsUntriedAndItsMountNamed)
{
    testfiles::SharedMount share(QStringList{});
    if (!share.Available())
        GTEST_SKIP() << "no share can be mounted here";
    platform::TMountOf mount;
    ASSERT_TRUE(platform::MountOf(share.Mount(), mount));
    EXPECT_EQ(mount.type, "fuse.lumo-share-stand-in");
    share.Cut();
    std::string lacks;
    bool news = false;
    EXPECT_TRUE(platform::TShareTrials::OfThisRun().Trusted(share.Mount() + "blocek.txt", lacks, news));
    EXPECT_EQ(lacks, "");
    platform::TMountOf cut;
    ASSERT_TRUE(platform::MountOf(share.Mount() + "blocek/", cut));
    EXPECT_EQ(cut.point + "/", share.Mount());
    EXPECT_EQ(cut.type, "fuse.lumo-share-stand-in");
}

}  // namespace
