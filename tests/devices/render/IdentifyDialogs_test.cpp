// "Identifikace HW" in the device dialog of every type, offscreen, on the
// simulated clock: a device that never answers is named (its port, folders,
// files or program) with the reason, and "Přerušit" in the wait window ends
// the whole test at once, with the reason that the wait was interrupted and
// no further wait behind it.
#include "EveryFamily.h"
#include "devices/efox/LumoEFoxFamily.h"
#include "devices/efox/LumoEFoxHwInstance.h"
#include "devices/efox/ui/EFoxDialogs.h"
#include "devices/eft4000/LumoeFT4000Family.h"
#include "devices/eft4000/LumoeFT4000HwInstance.h"
#include "devices/eft4000/ui/EFT4000Dialogs.h"
#include "devices/euro/LumoEuroFamily.h"
#include "devices/euro/LumoEuroHwInstance.h"
#include "devices/euro/ui/EuroDialogs.h"
#include "devices/euroek/LumoEuroEkFamily.h"
#include "devices/euroek/LumoEuroEkHwInstance.h"
#include "devices/euroek/ui/EuroEkDialogs.h"
#include "devices/fiskalpro/LumoFiskalProFamily.h"
#include "devices/fiskalpro/LumoFiskalProHwInstance.h"
#include "devices/fiskalpro/ui/FiskalProDialogs.h"
#include "devices/fm4000/LumoFM4000Family.h"
#include "devices/fm4000/LumoFM4000HwInstance.h"
#include "devices/fm4000/ui/FM4000Dialogs.h"
#include "devices/fpt88/LumoFPT88Family.h"
#include "devices/fpt88/LumoFPT88HwInstance.h"
#include "devices/fpt88/ui/FPT88Dialogs.h"
#include "devices/pegasfm06/LumoPegasFM06Family.h"
#include "devices/pegasfm06/LumoPegasFM06HwInstance.h"
#include "devices/pegasfm06/ui/PegasFM06Dialogs.h"
#include "framework/LumoCfg.h"
#include "framework/LumoFactories.h"
#include "framework/VersionCtrl.h"
#include "framework/ui/FormBaseInstance.h"
#include "framework/ui/LumoDeviceFields.h"
#include "framework/ui/LumoNumEdit.h"
#include "framework/ui/LumoFormFactories.h"
#include "library/ui/GMessDlg.h"
#include "platform/Clock.h"
#include "sim/PtyLine.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int PortNumber = 7;
// When the simulated user presses "Přerušit": inside the first wait of every type.
constexpr std::int64_t InterruptAtMs = 150;

// What a row sets up its instance with.
struct TPlace {
    std::string base;  // the test's folder
    std::string pty;   // the device behind COM7, which never answers
    std::string Path(const std::string& sub) const { return base + "/" + sub; }
};

struct IdentifyCase {
    const char* name;
    TLumoHwType type;
    // Points the instance at a device that never answers.
    std::function<void(TLumoHwInstance&, const TPlace&)> setUp;
    // How the failure names what the instance talks to (the start of the line).
    std::function<std::string(const TPlace&)> connection;
    // Why it failed when nobody pressed "Přerušit".
    std::string silence;
    // Where a vendor program takes the requests: after "Přerušit" the folder
    // is still there and nothing of the test waits in it.
    std::string requestFolder = {};
};

void PrintTo(const IdentifyCase& c, std::ostream* out)
{
    *out << c.name;
}

template <class T>
T& As(TLumoHwInstance& instance)
{
    return dynamic_cast<T&>(instance);
}

std::string PortText(const TPlace& place)
{
    return "Port COM" + std::to_string(PortNumber) + " (" + place.pty + ")";
}

const IdentifyCase Cases[] = {
    {"FM4000", LumoHw::FT4000,
     [](TLumoHwInstance& i, const TPlace&) {
         auto& own = As<TLumoFM4000HwInstance>(i);
         own.commMode = FT4000CommMode::comPort;
         own.comPort = PortNumber;
         own.comPortRsWait = 1000;
     },
     PortText, "Tiskárna neodpověděla do 1000 ms."},
    {"eFT4000Folders", LumoHw::EFT4000,
     [](TLumoHwInstance& i, const TPlace& place) {
         auto& own = As<TLumoeFT4000HwInstance>(i);
         own.commMode = FT4000CommMode::file;
         own.fmCommRqDir = place.Path("rq");
         own.fmCommRsDir = place.Path("rs");
         own.quickCheckReadyWaitTime = 100;
         own.responseWaitTime = 300;
         own.checkReadyWaitTime = 300;
     },
     [](const TPlace& place) { return "Složky: " + place.Path("rq"); },
     "Program výrobce nezapsal fm_sts.bin do 300 ms.", "rq"},
    {"EuroEE", LumoHw::Euro,
     [](TLumoHwInstance& i, const TPlace&) {
         auto& own = As<TLumoEuroHwInstance>(i);
         own.SetIsEEType(true);
         own.SetEEType(6);
         own.SetComPort(PortNumber);
         own.SetRsWait(1000);
     },
     PortText, "Pokladna neodpověděla do 1000 ms."},
    {"EuroET", LumoHw::Euro,
     [](TLumoHwInstance& i, const TPlace&) {
         auto& own = As<TLumoEuroHwInstance>(i);
         own.SetIsEEType(false);
         own.SetComPort(PortNumber);
         own.SetRsWait(1000);
     },
     PortText, "Pokladna neodpověděla do 1000 ms."},
    {"EuroEk", LumoHw::EuroEk,
     [](TLumoHwInstance& i, const TPlace&) {
         auto& own = As<TLumoEuroEkHwInstance>(i);
         own.comPort = "COM" + std::to_string(PortNumber);
         own.rsWait = 1000;
     },
     PortText, "Pokladna neodpověděla do 1000 ms."},
    {"EFoxProFis", LumoHw::EFox,
     [](TLumoHwInstance& i, const TPlace&) {
         auto& own = As<TLumoEFoxHwInstance>(i);
         own.commMode = EFoxCommMode::ProFis;
         own.comPort = PortNumber;
         own.comPortRsWait = 1000;
     },
     PortText, "Tiskárna neodpověděla do 1000 ms."},
    {"EFoxVeriFi", LumoHw::EFox,
     [](TLumoHwInstance& i, const TPlace& place) {
         auto& own = As<TLumoEFoxHwInstance>(i);
         own.commMode = EFoxCommMode::VeriFi;
         own.verifiFileName = place.Path("VeriFi čaká.sh");
     },
     [](const TPlace& place) { return "Program VeriFi: " + place.Path("VeriFi čaká.sh"); },
     "VeriFi neskončil do 120 s a bol zastavený."},
    {"FiskalPro", LumoHw::FiskalPro,
     [](TLumoHwInstance& i, const TPlace&) {
         auto& own = As<TLumoFiskalProHwInstance>(i);
         own.SetComPort("COM" + std::to_string(PortNumber));
         own.SetRsWait(1000);
     },
     PortText, "Pokladna neodpověděla do 1000 ms."},
    {"FPT88", LumoHw::FPT88,
     [](TLumoHwInstance& i, const TPlace& place) {
         auto& own = As<TLumoFPT88HwInstance>(i);
         own.FPConnectorInputFileName = place.Path("fpc/fpc_req.txt");
         own.FPConnectorOutputFileName = place.Path("fpc/fpc_resp.txt");
         own.responseWaitTime = 300;
         own.checkReadyWaitTime = 300;
     },
     [](const TPlace& place) { return "Soubory FPConnectoru: " + place.Path("fpc/fpc_req.txt"); },
     "FPConnector neodpověděl do 300 ms (běží FPConnector?).", "fpc"},
    {"PegasFM06", LumoHw::PegasFM06,
     [](TLumoHwInstance& i, const TPlace& place) {
         auto& own = As<TLumoPegasFM06HwInstance>(i);
         own.deviceNo = 2;
         own.PegasServerInputFileDir = place.Path("pegas/vstup/");
         own.PegasServerOutputFileDir = place.Path("pegas/výstup/");
         own.responseWaitTime = 300;
         own.checkReadyWaitTime = 300;
     },
     [](const TPlace& place) { return "Složky PegasServeru: " + place.Path("pegas/vstup/"); },
     "PegasServer neodpověděl do 300 ms (běží PegasServer?).", "pegas/vstup"},
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Presses "Přerušit" in the wait window now shown, as the user would; false
// when no window offers it.
bool PressInterrupt()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            for (QPushButton* button : window->findChildren<QPushButton*>())
                if (button->text() == QString::fromUtf8("Přerušit") && button->isEnabled()) {
                    button->click();
                    return true;
                }
    return false;
}

class IdentifyOnEveryType : public ::testing::TestWithParam<IdentifyCase> {
protected:
    IdentifyOnEveryType()
    {
        RegisterEveryFamilyWithItsDialogs();
        place.base = dir.path().toStdString();
        place.pty = pty.SlavePath();
        for (const char* sub : {"tmp", "rq", "rs", "fpc", "pegas/vstup", "pegas/výstup"})
            fs::create_directories(place.Path(sub));
        pty.LinkAsPort(place.Path("ports"), PortNumber);
        // A VeriFi that never ends.
        const std::string veriFi = place.Path("VeriFi čaká.sh");
        std::ofstream(veriFi) << "#!/bin/sh\nexec sleep 600\n";
        fs::permissions(veriFi, fs::perms::owner_all);
        cfg = std::make_unique<TLumoCfg>(TVersionCtrl("3.0.0.0"), place.Path("in"), place.Path("out"),
                                         place.Path("tmp"), place.Path("archive"));
        cfg->machine().SetArchive(false);
    }

    // The type's device dialog on an instance set up by the row.
    std::unique_ptr<TBaseInstanceForm> Open()
    {
        const IdentifyCase& c = GetParam();
        TLumoHwInstance* instance = cfg->hwInstances().Add(CreateHwInstance(c.type, cfg.get()));
        instance->SetDefaults();
        instance->SetId("POKLADŇA 1");
        instance->SetActive(true);
        c.setUp(*instance, place);
        auto form = CreateInstanceForm(c.type);
        form->Init(nullptr, false, cfg.get());
        form->Load(instance, *instance);
        return form;
    }

    static void ClickIdentify(TBaseInstanceForm& form)
    {
        for (QPushButton* button : form.findChildren<QPushButton*>())
            if (button->text() == QString::fromUtf8("Identifikace HW")) {
                button->click();
                return;
            }
        ADD_FAILURE() << "no \"Identifikace HW\"";
    }

    // The one message shown: the failure, what the instance talks to, why.
    void ExpectOneFailure(const std::string& reason)
    {
        const IdentifyCase& c = GetParam();
        ASSERT_EQ(messages.Requests().size(), 1u);
        EXPECT_EQ(messages.Requests()[0].Type, mltWarning);
        const std::vector<std::string> lines = Lines(messages.Requests()[0].Msg);
        ASSERT_EQ(lines.size(), 3u) << messages.Requests()[0].Msg;
        EXPECT_EQ(lines[0], "Identifikace proběhla neúspěšně.");
        EXPECT_EQ(lines[1].rfind(c.connection(place), 0), 0u) << lines[1];
        EXPECT_EQ(lines[2], reason);
    }

    QTemporaryDir dir;
    sim::TPtyLine pty;
    TPlace place;
    std::unique_ptr<TLumoCfg> cfg;
    TScriptedMessDlg messages;
    platform::SimulatedClock clock;
    platform::ScopedClock useClock{clock};
};

TEST_P(IdentifyOnEveryType, ASilentDeviceIsNamedWithTheReason)
{
    auto form = Open();
    ClickIdentify(*form);
    ExpectOneFailure(GetParam().silence);
}

TEST_P(IdentifyOnEveryType, InterruptEndsTheWholeTestAtOnce)
{
    auto form = Open();
    bool pressed = false;
    clock.At(InterruptAtMs, [&] { pressed = PressInterrupt(); });
    ClickIdentify(*form);
    EXPECT_TRUE(pressed);
    ExpectOneFailure("Čekání bylo přerušeno.");
    // Nothing waited after the press: no read behind the test, no second wait.
    EXPECT_LT(clock.monotonicMs(), InterruptAtMs + 200);
    if (const std::string folder = GetParam().requestFolder; !folder.empty()) {
        ASSERT_TRUE(fs::is_directory(place.Path(folder)));
        EXPECT_TRUE(fs::is_empty(place.Path(folder))) << fs::directory_iterator(place.Path(folder))->path();
    }
}

// Every wait (and port idle time) in milliseconds takes at most ten minutes:
// a few digits typed too many ("1200015000") never make the till wait for days.
TEST_P(IdentifyOnEveryType, AWaitFieldTakesAtMostTheLongestWait)
{
    static const QStringList WaitFields = {"enRsWait",   "enComPortLifetime", "enQuickTestWait",
                                           "enTestWait", "enResponseWait",    "enRecoveryWait"};
    auto form = Open();
    int found = 0;
    for (TEdNum* edit : form->findChildren<TEdNum*>()) {
        if (!WaitFields.contains(edit->objectName()))
            continue;
        ++found;
        SCOPED_TRACE(edit->objectName().toStdString());
        edit->setFocus(Qt::MouseFocusReason);
        QTest::keySequence(edit, QKeySequence::SelectAll);
        QTest::keyClicks(edit, "1200015000");
        EXPECT_LE(NumEditValue(*edit), MaxWaitMs);
        EXPECT_GE(NumEditValue(*edit), 0);
        QTest::keySequence(edit, QKeySequence::SelectAll);
        QTest::keyClicks(edit, "600000");
        EXPECT_EQ(NumEditValue(*edit), MaxWaitMs);
    }
    EXPECT_GT(found, 0);
}

// Every wait (and port idle time) a row's type keeps, by the case's name.
using TWaits = std::function<std::vector<std::int32_t*>(TLumoHwInstance&)>;

template <class T>
std::vector<std::int32_t*> FT4000Waits(TLumoHwInstance& i)
{
    auto& own = As<T>(i);
    return {&own.comPortRsWait,    &own.comPortLifetime,   &own.quickCheckReadyWaitTime,
            &own.checkReadyWaitTime, &own.responseWaitTime, &own.checkReadyRecoveryTimeout};
}

template <class T>
std::vector<std::int32_t*> FileWaits(TLumoHwInstance& i)
{
    auto& own = As<T>(i);
    return {&own.responseWaitTime, &own.checkReadyWaitTime};
}

const std::map<std::string, TWaits> WaitsOfCase = {
    {"FM4000", FT4000Waits<TLumoFM4000HwInstance>},
    {"eFT4000Folders", FT4000Waits<TLumoeFT4000HwInstance>},
    {"EuroEE", [](TLumoHwInstance& i) { return std::vector<std::int32_t*>{&As<TLumoEuroHwInstance>(i).rsWait}; }},
    {"EuroET", [](TLumoHwInstance& i) { return std::vector<std::int32_t*>{&As<TLumoEuroHwInstance>(i).rsWait}; }},
    {"EuroEk", [](TLumoHwInstance& i) { return std::vector<std::int32_t*>{&As<TLumoEuroEkHwInstance>(i).rsWait}; }},
    {"EFoxProFis",
     [](TLumoHwInstance& i) {
         auto& own = As<TLumoEFoxHwInstance>(i);
         return std::vector<std::int32_t*>{&own.comPortRsWait, &own.comPortLifetime};
     }},
    {"EFoxVeriFi",
     [](TLumoHwInstance& i) {
         auto& own = As<TLumoEFoxHwInstance>(i);
         return std::vector<std::int32_t*>{&own.comPortRsWait, &own.comPortLifetime};
     }},
    {"FiskalPro",
     [](TLumoHwInstance& i) { return std::vector<std::int32_t*>{&As<TLumoFiskalProHwInstance>(i).rsWait}; }},
    {"FPT88", FileWaits<TLumoFPT88HwInstance>},
    {"PegasFM06", FileWaits<TLumoPegasFM06HwInstance>},
};

// A configuration may hold a longer wait than a dialog lets the user type
// (earlier dialogs took up to 2147483647): the dialog shows it as it is, and
// OK without touching it keeps it. Before, the field kept its default and
// Euro and EuroEk stored 0, so the register no longer waited for an answer.
TEST_P(IdentifyOnEveryType, AStoredWaitAboveTheLongestIsShownAndKept)
{
    constexpr std::int32_t Stored = 900000;
    static_assert(Stored > MaxWaitMs);
    const TWaits& waits = WaitsOfCase.at(GetParam().name);
    TLumoHwInstance* instance = cfg->hwInstances().Add(CreateHwInstance(GetParam().type, cfg.get()));
    instance->SetDefaults();
    instance->SetId("POKLADŇA 1");
    instance->SetActive(true);
    GetParam().setUp(*instance, place);
    for (std::int32_t* wait : waits(*instance))
        *wait = Stored;
    auto form = CreateInstanceForm(GetParam().type);
    form->Init(nullptr, false, cfg.get());
    form->Load(instance, *instance);
    std::size_t shown = 0;
    for (TEdNum* edit : form->findChildren<TEdNum*>()) {
        if (edit->GetAsInteger() != Stored)
            continue;
        ++shown;
        SCOPED_TRACE(edit->objectName().toStdString());
        EXPECT_EQ(edit->Text(), "900000");
        EXPECT_FALSE(edit->TypedOutOfRange());
    }
    EXPECT_EQ(shown, waits(*instance).size());
    form->bbOK()->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(messages.Requests().empty());
    const std::unique_ptr<TLumoHwInstance> stored = form->TakeEditCopy();
    ASSERT_TRUE(stored);
    const std::vector<std::int32_t*> kept = waits(*stored);
    ASSERT_FALSE(kept.empty());
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(*kept[i], Stored) << "wait " << i;
}

// What the user types above the longest wait is refused where it is seen:
// the field shows the number typed (not a number cut to fit) in red with the
// reason, and OK names it instead of storing another number.
TEST_P(IdentifyOnEveryType, AWaitTypedAboveTheLongestIsRefusedVisibly)
{
    auto form = Open();
    TEdNum* edit = nullptr;
    for (TEdNum* candidate : form->findChildren<TEdNum*>())
        if (candidate->objectName() == "enRsWait" || candidate->objectName() == "enResponseWait")
            edit = candidate;
    ASSERT_NE(edit, nullptr);
    edit->setFocus(Qt::MouseFocusReason);
    QTest::keySequence(edit, QKeySequence::SelectAll);
    QTest::keyClicks(edit, "700000");
    EXPECT_EQ(edit->Text(), "700000");
    EXPECT_TRUE(edit->TypedOutOfRange());
    EXPECT_EQ(edit->toolTip(), QString::fromUtf8("Zadejte číslo od 0 do 600000."));
    EXPECT_NE(edit->GetAsInteger(), 700000);
    form->bbOK()->click();
    EXPECT_NE(form->result(), QDialog::Accepted);
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].Msg, "Záznam nelze uložit.");
    EXPECT_NE(messages.Requests()[0].DetailMsg.find("700000\r\nZadejte číslo od 0 do 600000."), std::string::npos)
        << messages.Requests()[0].DetailMsg;
}

INSTANTIATE_TEST_SUITE_P(Types, IdentifyOnEveryType, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
