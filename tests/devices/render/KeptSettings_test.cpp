// What a configuration stores survives Lumo: every setting of every device
// type, read from lumo.cfg and written back (a save of another device's
// dialog), or shown in its device dialog and stored with OK untouched, comes
// back as it was read. The stored values are those a dialog does not offer
// or a field cannot take as typed: numbers outside their range or finer than
// their field, speeds, ports and list items not in the list. What the
// instance uses at run time is another matter (a speed the family does not
// take still runs at its first one, an item the family does not know runs as
// its fallback); what is stored stays.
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
#include "framework/ui/LumoFormFactories.h"
#include "library/Fce32.h"
#include "platform/IniFile.h"
#include "platform/XmlDom.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>


namespace fs = std::filesystem;

namespace {

template <class T>
T& As(TLumoHwInstance& instance)
{
    return dynamic_cast<T&>(instance);
}

// A stored value: the element (children by name, "name[attr=value]" for the
// child with that attribute) and "@attr" for an attribute, and the text.
struct TStored {
    std::string path;
    std::string value;
};

struct KeptCase {
    const char* name;
    TLumoHwType type;
    // What the instance needs to be complete (OK stores only a complete one).
    std::function<void(TLumoHwInstance&, const std::string& base)> setUp;
    std::vector<TStored> stored;
};

void PrintTo(const KeptCase& c, std::ostream* out)
{
    *out << c.name;
}

// A wait above the longest a dialog takes, the VAT rates of the issue (finer
// than the two decimals of the field, and above the highest rate shown).
const std::vector<TStored> Rates = {{"vatSetup/level[id=1]@rate", "19.995"},
                                    {"vatSetup/level[id=2]@rate", "7.125"},
                                    {"vatSetup/level[id=3]@rate", "100.5"}};

std::vector<TStored> With(std::vector<TStored> a, const std::vector<TStored>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Roundings: a minimal step finer than its two decimals, a border finer than its three.
std::vector<TStored> Round(const std::string& element)
{
    return {{element + "/minimal", "0.0125"}, {element + "/upBorder", "0.0045"}};
}

// Items of enumerated settings the family does not know (a text of a newer
// program, a code beyond the table): every family reads them as an item of
// its own and writes them back as stored.
// (The Euro families and FiskalPro always run with the code page of their
// register and write that one.)
const std::vector<TStored> UnknownCodePages = {{"codePage", "kódovanie č. 7"}, {"dspCodePage", "ľščťž"}};
const std::vector<TStored> UnknownPrintModes = {{"notePrintMode", "zalomené ôň"}, {"itemNotePrintMode", "9"}};

const std::vector<TStored> FT4000Stored = With(
    With({{"comPort", "0"},
          {"comPortLifetimeLogActive", "1"},
          {"comPortSpeed", "19200"},
          {"comPortLifetime", "900000"},
          {"comPortRsWait", "700000"},
          {"responseWaitTime", "900000"},
          {"quickCheckReadyWaitTime", "650000"},
          {"checkReadyWaitTime", "800000"},
          {"checkReadyRecoveryTimeout", "700001"},
          {"tmRsDataFileBeforePostCheckTimeout", "650001"},
          {"fmCommDir", "C:\\Pokladňa ž\\FM"},
          {"tmInputFileName", "vstup č. 1.txt"},
          {"tmOutputFileName", "výstup ř.txt"}},
         With(Rates, With(UnknownPrintModes, UnknownCodePages))),
    With(Round("itemRound"), Round("totalRound")));

const KeptCase Cases[] = {
    {"FM4000", LumoHw::FT4000,
     [](TLumoHwInstance& i, const std::string&) { As<TLumoFM4000HwInstance>(i).commMode = FT4000CommMode::comPort; },
     With(FT4000Stored, {{"nonFiscalLineLength", "250"}})},
    {"eFT4000Folders", LumoHw::EFT4000,
     [](TLumoHwInstance& i, const std::string& base) {
         auto& own = As<TLumoeFT4000HwInstance>(i);
         own.commMode = FT4000CommMode::file;
         own.fmCommRqDir = base + "/požiadavky/";
         own.fmCommRsDir = base + "/odpovede/";
     },
     With(With(FT4000Stored, Round("itemUnitPriceRound")), {{"fiscalLineLength", "250"}, {"commMode", "súbor ž"}})},
    {"EuroEE", LumoHw::Euro,
     [](TLumoHwInstance& i, const std::string&) {
         auto& own = As<TLumoEuroHwInstance>(i);
         own.SetIsEEType(true);
         own.SetEEType(6);
     },
     With({{"comPort", "0"},
           {"comPortSpeed", "19200"},
           {"dptNumber", "99"},
           {"eeNumber", "250"},
           {"rsWait", "900000"},
           {"zobrazovanieCenyADaneDecimals", "9"},
           {"mnozstvoDecimals", "7"},
           {"eeType", "250"},
           {"writeSystemFlagsRecoveryInterval", "900000"},
           {"etExtendedType", "ET-ž 9"},
           {"vatSetup/level[id=4]@etType", "Ž"}},
          With(Rates, UnknownPrintModes))},
    {"EuroET", LumoHw::Euro,
     [](TLumoHwInstance& i, const std::string&) { As<TLumoEuroHwInstance>(i).SetIsEEType(false); },
     With({{"comPort", "0"},
           {"comPortSpeed", "19200"},
           {"dptNumber", "0"},
           {"rsWait", "900000"},
           {"etRoundCfg/unitPriceScale", "9"},
           {"etRoundCfg/priceRoundPlace", "9"},
           {"etRoundCfg/priceRoundType", "Ž"},
           {"eeType", "0"},
           {"etExtendedType", "ET-ž 9"},
           {"vatSetup/level[id=2]@etType", "Ž"}},
          With(Rates, UnknownPrintModes))},
    {"EuroEk", LumoHw::EuroEk, [](TLumoHwInstance&, const std::string&) {},
     With({{"comPort", "COM300"},
           {"comPortSpeed", "19200"},
           {"rsWait", "900000"},
           {"writeSystemFlagsRecoveryInterval", "900000"},
           {"eketRoundCfg/unitPriceScale", "9"},
           {"eketRoundCfg/priceRoundPlace", "9"},
           {"eketRoundCfg/priceRoundType", "9"},
           {"eketType", "Euro-ž 900"},
           {"vatSetup/level[id=4]@eketType", "9"}},
          With(Rates, UnknownPrintModes))},
    {"EFoxProFis", LumoHw::EFox,
     [](TLumoHwInstance& i, const std::string&) {
         // A registration mode it does not know runs as "reg": its cash tender is there.
         auto& own = As<TLumoEFoxHwInstance>(i);
         own.commMode = EFoxCommMode::ProFis;
         own.SetRegPaymentsMaxCount(1);
     },
     With(With({{"comPort", "0"},
                {"comPortSpeed", "19200"},
                {"comPortLifetime", "900000"},
                {"comPortRsWait", "700000"},
                {"nonFiscalLineLength", "250"},
                {"paymentsRegMode", "režim ž"},
                {"defaultDrawer", "9"},
                {"vatSetup/level[id=4]@flag", "9"}},
               With(Rates, With(UnknownPrintModes, UnknownCodePages))),
          With(Round("itemRound"), Round("paymentsSetup/unit[id=0]/round")))},
    {"EFoxVeriFi", LumoHw::EFox,
     [](TLumoHwInstance& i, const std::string& base) {
         auto& own = As<TLumoEFoxHwInstance>(i);
         own.commMode = EFoxCommMode::VeriFi;
         own.verifiFileName = base + "/VeriFi čaká.sh";
     },
     With({{"comPortSpeed", "19200"}, {"comPortRsWait", "700000"}, {"commMode", "9"}},
          With(Rates, Round("itemRound")))},
    {"FiskalPro", LumoHw::FiskalPro, [](TLumoHwInstance&, const std::string&) {},
     With({{"comPort", "COM300"}, {"comPortSpeed", "9600"}, {"rsWait", "900000"}, {"ftsignalType", "99"}},
          With(Rates, UnknownPrintModes))},
    {"FPT88", LumoHw::FPT88,
     [](TLumoHwInstance& i, const std::string& base) {
         auto& own = As<TLumoFPT88HwInstance>(i);
         own.FPConnectorInputFileName = base + "/požiadavky/fpc_req.txt";
         own.FPConnectorOutputFileName = base + "/odpovede/fpc_resp.txt";
     },
     With(With({{"responseWaitTime", "900000"},
                {"checkReadyWaitTime", "700000"},
                {"nonFiscalLineLength", "250"},
                {"defaultDrawer", "9"},
                {"vatSetup/level[id=2]@flag", "9"}},
               With(Rates, UnknownCodePages)),
          With(Round("totalRound"), Round("paymentsSetup/unit[id=1]/round")))},
    {"PegasFM06", LumoHw::PegasFM06,
     [](TLumoHwInstance& i, const std::string& base) {
         auto& own = As<TLumoPegasFM06HwInstance>(i);
         own.PegasServerInputFileDir = base + "/požiadavky/";
         own.PegasServerOutputFileDir = base + "/odpovede/";
     },
     With(With({{"deviceNo", "250"},
                {"responseWaitTime", "900000"},
                {"checkReadyWaitTime", "700000"},
                {"nonFiscalLineLength", "250"},
                {"zxReportSubType", "99"},
                {"displayType", "99"},
                {"grafickaPatickaType", "99"},
                {"defaultDrawer", "9"},
                {"vatSetup/level[id=2]@flag", "9"}},
               With(Rates, With(UnknownPrintModes, UnknownCodePages))),
          With(Round("itemTotalRound"), Round("paymentsSetup/unit[id=2]/round")))},
    // Names of the vendor's files, folders and program relative to the base folder (here the folder of
    // lumo.cfg, not the one the test runs in): the device is complete there, and every write, the
    // dialog's and the copy's, keeps the texts as written.
    {"FPT88RelativeNames", LumoHw::FPT88,
     [](TLumoHwInstance& i, const std::string& base) {
         auto& own = As<TLumoFPT88HwInstance>(i);
         own.FPConnectorInputFileName = base + "/požiadavky/fpc_req.txt";
         own.FPConnectorOutputFileName = base + "/odpovede/fpc_resp.txt";
     },
     {{"FPConnectorInputFileName", "požiadavky/fpc_req.txt"},
      {"FPConnectorOutputFileName", "./odpovede/fpc_resp.txt"}}},
    {"PegasFM06RelativeNames", LumoHw::PegasFM06,
     [](TLumoHwInstance& i, const std::string& base) {
         auto& own = As<TLumoPegasFM06HwInstance>(i);
         own.PegasServerInputFileDir = base + "/požiadavky/";
         own.PegasServerOutputFileDir = base + "/odpovede/";
     },
     {{"PegasServerInputFileDir", "požiadavky"}, {"PegasServerOutputFileDir", "odpovede/"}}},
    {"eFT4000RelativeFolders", LumoHw::EFT4000,
     [](TLumoHwInstance& i, const std::string& base) {
         auto& own = As<TLumoeFT4000HwInstance>(i);
         own.commMode = FT4000CommMode::file;
         own.fmCommRqDir = base + "/požiadavky/";
         own.fmCommRsDir = base + "/odpovede/";
     },
     {{"fmCommRqDir", "./požiadavky/"}, {"fmCommRsDir", "odpovede"}}},
    {"EFoxVeriFiRelative", LumoHw::EFox,
     [](TLumoHwInstance& i, const std::string& base) {
         auto& own = As<TLumoEFoxHwInstance>(i);
         own.commMode = EFoxCommMode::VeriFi;
         own.verifiFileName = base + "/VeriFi čaká.sh";
     },
     {{"verifiFileName", "./VeriFi čaká.sh"}}},
};

// The child named by one step of a path ("name" or "name[attr=value]").
platform::XmlNode Step(const platform::XmlNode& parent, const std::string& step)
{
    const std::size_t open = step.find('[');
    if (open == std::string::npos)
        return parent.firstChild(step);
    const std::string name = step.substr(0, open);
    const std::string test = step.substr(open + 1, step.size() - open - 2);
    const std::size_t eq = test.find('=');
    for (const platform::XmlNode& child : parent.children(name))
        if (child.attribute(test.substr(0, eq)) == test.substr(eq + 1))
            return child;
    return {};
}

void Put(platform::XmlNode instance, const TStored& stored)
{
    std::string path = stored.path;
    std::string attribute;
    if (const std::size_t at = path.find('@'); at != std::string::npos) {
        attribute = path.substr(at + 1);
        path.resize(at);
    }
    platform::XmlNode node = instance;
    for (std::size_t from = 0; from <= path.size();) {
        const std::size_t slash = std::min(path.find('/', from), path.size());
        node = Step(node, path.substr(from, slash - from));
        ASSERT_TRUE(node) << path;
        from = slash + 1;
    }
    if (attribute.empty())
        node.setText(stored.value);
    else
        node.setAttribute(attribute, stored.value);
}

// A decimal number as the same number reads ("0.00450" and "0.0045"), any
// other text as it is.
std::string Number(const std::string& text)
{
    if (text.empty() || text.find_first_not_of("-0123456789.") != std::string::npos ||
        text.find('.') == std::string::npos)
        return text;
    std::string number = text;
    while (number.back() == '0')
        number.pop_back();
    if (number.back() == '.')
        number.pop_back();
    return number;
}

std::vector<std::pair<std::string, std::string>> Numbers(std::vector<std::pair<std::string, std::string>> attributes)
{
    for (auto& attribute : attributes)
        attribute.second = Number(attribute.second);
    return attributes;
}

// Every element and attribute of `written` holds what that of `read` held,
// in order (a number may be written with other trailing zeros).
void ExpectSame(const platform::XmlNode& read, const platform::XmlNode& written, const std::string& where)
{
    const std::string here = where + "/" + read.name();
    ASSERT_EQ(written.name(), read.name()) << where;
    EXPECT_EQ(Numbers(written.attributes()), Numbers(read.attributes())) << here;
    const auto readChildren = read.children();
    const auto writtenChildren = written.children();
    if (readChildren.empty()) {
        EXPECT_EQ(Number(written.text()), Number(read.text())) << here;
        EXPECT_TRUE(writtenChildren.empty()) << here;
        return;
    }
    ASSERT_EQ(writtenChildren.size(), readChildren.size()) << here;
    for (std::size_t i = 0; i < readChildren.size(); ++i)
        ExpectSame(readChildren[i], writtenChildren[i], here);
}

platform::XmlNode InstanceElement(const platform::XmlDocument& document, const std::string& id)
{
    const platform::XmlNode list = document.root().firstChild("cfg").firstChild("hwInstances");
    for (const platform::XmlNode& element : list.children("instance"))
        if (element.attribute("id") == id)
            return element;
    return {};
}

class KeptOnEveryType : public ::testing::TestWithParam<KeptCase> {
protected:
    KeptOnEveryType()
    {
        RegisterEveryFamilyWithItsDialogs();
        base = dir.path().toStdString();
        for (const char* sub : {"požiadavky", "odpovede"})
            fs::create_directories(base + "/" + sub);
        const std::string veriFi = base + "/VeriFi čaká.sh";
        std::ofstream(veriFi) << "#!/bin/sh\nexit 0\n";
        fs::permissions(veriFi, fs::perms::owner_all);
        WriteStored();
    }

    std::unique_ptr<TLumoCfg> NewCfg() const
    {
        auto cfg = std::make_unique<TLumoCfg>(TVersionCtrl("3.0.0.0"), base + "/in", base + "/out", base + "/tmp",
                                              base + "/archive");
        cfg->machine().SetArchive(false);
        return cfg;
    }

    // lumo.cfg with the row's instance, its values as the row stores them.
    void WriteStored()
    {
        const KeptCase& c = GetParam();
        auto cfg = NewCfg();
        TLumoHwInstance* instance = cfg->hwInstances().Add(CreateHwInstance(c.type, cfg.get()));
        instance->SetDefaults();
        instance->SetId(Id);
        instance->SetActive(true);
        c.setUp(*instance, base);
        std::string error;
        ASSERT_TRUE(cfg->SaveToFile(Stored(), error)) << error;
        platform::XmlDocument document;
        ASSERT_TRUE(document.loadFromFile(Stored(), &error)) << error;
        platform::XmlNode element = InstanceElement(document, Id);
        ASSERT_TRUE(element);
        for (const TStored& stored : c.stored)
            Put(element, stored);
        ASSERT_TRUE(document.saveToFile(Stored(), &error)) << error;
    }

    std::string Stored() const { return base + "/lumo.cfg"; }
    std::string Written() const { return base + "/uložené.cfg"; }

    void ExpectWrittenAsStored()
    {
        platform::XmlDocument read, written;
        std::string error;
        ASSERT_TRUE(read.loadFromFile(Stored(), &error)) << error;
        ASSERT_TRUE(written.loadFromFile(Written(), &error)) << error;
        const platform::XmlNode before = InstanceElement(read, Id);
        const platform::XmlNode after = InstanceElement(written, Id);
        ASSERT_TRUE(before);
        ASSERT_TRUE(after);
        ExpectSame(before, after, "");
    }

    static inline const std::string Id = "POKLADŇA č. 1";
    static inline const std::string CopyId = "POKLADŇA č. 1 – kópia ô";
    QTemporaryDir dir;
    std::string base;
};

// Read and written again without any dialog (a save of another device's
// dialog writes every instance): nothing changes.
TEST_P(KeptOnEveryType, ASaveWritesBackWhatWasRead)
{
    auto cfg = NewCfg();
    std::string error;
    ASSERT_TRUE(cfg->LoadFromFile(Stored(), error)) << error;
    ASSERT_TRUE(cfg->SaveToFile(Written(), error)) << error;
    ExpectWrittenAsStored();
}

// "Opravit", then OK without touching anything: the instance stores back
// exactly what it read.
TEST_P(KeptOnEveryType, AnUntouchedOKStoresBackWhatWasRead)
{
    auto cfg = NewCfg();
    std::string error;
    ASSERT_TRUE(cfg->LoadFromFile(Stored(), error)) << error;
    TLumoHwInstance* instance = cfg->hwInstances().Find(Id, false);
    ASSERT_NE(instance, nullptr);
    auto form = CreateInstanceForm(GetParam().type);
    form->Init(nullptr, false, cfg.get());
    form->Load(instance, *instance);
    form->bbOK()->click();
    ASSERT_EQ(form->result(), QDialog::Accepted);
    form->Store(*instance);
    ASSERT_TRUE(cfg->SaveToFile(Written(), error)) << error;
    ExpectWrittenAsStored();
}

// "Opravit", shown, then OK without moving or resizing the dialog: lumo.ini
// (which the tills may share) stays byte for byte, whatever the dialog shows
// or hides for the stored values once it is on screen.
TEST_P(KeptOnEveryType, AnUntouchedOKWritesNoPlace)
{
    auto cfg = NewCfg();
    std::string error;
    ASSERT_TRUE(cfg->LoadFromFile(Stored(), error)) << error;
    TLumoHwInstance* instance = cfg->hwInstances().Find(Id, false);
    ASSERT_NE(instance, nullptr);
    const std::string iniName = base + "/lumo.ini";
    const std::string ini = "; Pokladňa č. 2 – sdílený\r\n[Lumo]\r\nCfgFileName=lumo.cfg\r\n";
    {
        std::ofstream out(iniName, std::ios::binary);
        out << ini;
    }
    platform::TIniFile store(iniName, LumoIniMaxBytes, "\n", platform::TIniLink::Follow);
    // The dialog on screen, as the shop sees it before pressing OK.
    const auto shown = [&] {
        auto form = CreateInstanceForm(GetParam().type);
        form->Init(&store, false, cfg.get());
        form->Load(instance, *instance);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QCoreApplication::processEvents();
        return form;
    };
    auto form = shown();
    form->bbOK()->click();
    ASSERT_EQ(form->result(), QDialog::Accepted);
    {
        std::ifstream in(iniName, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), ini);
    }
    // Moved, it keeps its place.
    auto moved = shown();
    moved->move(moved->x() + 37, moved->y() + 23);
    moved->bbOK()->click();
    const QString section = moved->objectName();
    EXPECT_EQ(store.ReadInteger(section.toStdString(), "left", -1), moved->geometry().x());
    EXPECT_EQ(store.ReadInteger(section.toStdString(), "top", -1), moved->geometry().y());
}

// "Kopírovat": the dialog opens on the selected device, the shop gives the
// copy its own id and confirms; the copy stores everything its original
// stores.
TEST_P(KeptOnEveryType, ACopyStoresWhatItsOriginalStores)
{
    auto cfg = NewCfg();
    std::string error;
    ASSERT_TRUE(cfg->LoadFromFile(Stored(), error)) << error;
    const TLumoHwInstance* original = cfg->hwInstances().Find(Id, false);
    ASSERT_NE(original, nullptr);
    auto form = CreateInstanceForm(GetParam().type);
    form->Init(nullptr, false, cfg.get());
    form->Load(nullptr, *original);
    form->ebId()->setText(QString::fromStdString(CopyId));
    form->bbOK()->click();
    ASSERT_EQ(form->result(), QDialog::Accepted);
    std::unique_ptr<TLumoHwInstance> copy = form->TakeEditCopy();
    ASSERT_NE(copy, nullptr);
    cfg->hwInstances().Add(std::move(copy));
    ASSERT_TRUE(cfg->SaveToFile(Written(), error)) << error;

    platform::XmlDocument read, written;
    ASSERT_TRUE(read.loadFromFile(Stored(), &error)) << error;
    ASSERT_TRUE(written.loadFromFile(Written(), &error)) << error;
    platform::XmlNode before = InstanceElement(read, Id);
    platform::XmlNode after = InstanceElement(written, CopyId);
    ASSERT_TRUE(before);
    ASSERT_TRUE(after);
    // The copy is a device of its own: its own id and control id.
    EXPECT_NE(after.firstChild("ctrId").text(), before.firstChild("ctrId").text());
    after.setAttribute("id", Id);
    after.firstChild("ctrId").setText(before.firstChild("ctrId").text());
    ExpectSame(before, after, "");
    ExpectWrittenAsStored();  // the original as it was
}

// A stored item the list lacks is the box's extra item, chosen; choosing
// another item of the list stores that one, choosing the stored item again
// keeps what was stored. The instance runs with its fallback all along.
TEST(KeptListItem, TheDialogShowsTheStoredItemUntilAnotherIsChosen)
{
    RegisterFiskalProFamily();
    RegisterFiskalProDialogs();
    TLumoCfg cfg(TVersionCtrl("3.0.0.0"), "in", "out", "tmp", "archive");
    TLumoHwInstance* stored = cfg.hwInstances().Add(CreateHwInstance(LumoHw::FiskalPro, &cfg));
    stored->SetDefaults();
    stored->SetId("POKLADŇA č. 2");
    platform::XmlDocument document;
    std::string error;
    ASSERT_TRUE(document.loadFromBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?><instance><notePrintMode>zalomené ôň</notePrintMode>"
                                       "<ftsignalType>99</ftsignalType></instance>",
                                       &error))
        << error;
    stored->LoadFromXml(document.root());
    auto& own = As<TLumoFiskalProHwInstance>(*stored);
    const auto fallbackMode = own.notePrintMode;
    EXPECT_EQ(own.ftsignalType, 3);

    auto form = CreateInstanceForm(LumoHw::FiskalPro);
    form->Init(nullptr, false, &cfg);
    form->Load(stored, *stored);
    auto* signal = form->findChild<QComboBox*>("cbFTSIGNALType");
    auto* mode = form->findChild<QComboBox*>("CbNotePrintMode");
    ASSERT_TRUE(signal && mode);
    EXPECT_EQ(signal->currentText(), "99");
    EXPECT_EQ(mode->currentText(), "zalomené ôň");
    EXPECT_EQ(signal->count(), 5);

    signal->setCurrentIndex(1);  // another signal
    mode->setCurrentIndex(0);    // the item the stored text runs as, chosen by the user
    mode->setCurrentIndex(mode->count() - 1);  // and the stored text again
    form->Store(*stored);
    platform::XmlDocument written;
    auto root = written.createRoot("instance");
    stored->SaveToXml(written, root);
    EXPECT_EQ(root.firstChild("notePrintMode").text(), "zalomené ôň");
    EXPECT_NE(root.firstChild("ftsignalType").text(), "99");
    EXPECT_EQ(own.ftsignalType, 1);
    EXPECT_EQ(own.notePrintMode, fallbackMode);

    // The stored text chosen away and its fallback item chosen: the item's own text.
    form->Load(stored, *stored);
    EXPECT_EQ(mode->currentText(), "zalomené ôň");
    mode->setCurrentIndex(static_cast<int>(fallbackMode));
    form->Store(*stored);
    platform::XmlDocument again;
    auto againRoot = again.createRoot("instance");
    stored->SaveToXml(again, againRoot);
    EXPECT_EQ(againRoot.firstChild("notePrintMode").text(), ItemTextPrintModeName(fallbackMode));
}

// The text at a path as Put names it.
std::string At(const platform::XmlNode& instance, const std::string& path)
{
    std::string element = path;
    std::string attribute;
    if (const std::size_t at = element.find('@'); at != std::string::npos) {
        attribute = element.substr(at + 1);
        element.resize(at);
    }
    platform::XmlNode node = instance;
    for (std::size_t from = 0; node && from <= element.size();) {
        const std::size_t slash = std::min(element.find('/', from), element.size());
        node = Step(node, element.substr(from, slash - from));
        from = slash + 1;
    }
    if (!node)
        return "(none: " + path + ")";
    return attribute.empty() ? node.text() : node.attribute(attribute);
}

struct ListItemCase {
    const char* name;
    TLumoHwType type;
    std::function<void(TLumoHwInstance&)> setUp;
    const char* box;
    TStored stored;
};

void PrintTo(const ListItemCase& c, std::ostream* out)
{
    *out << c.name;
}

const ListItemCase ListItemCases[] = {
    {"EuroEEModel", LumoHw::Euro, [](TLumoHwInstance& i) { As<TLumoEuroHwInstance>(i).SetIsEEType(true); }, "cbEEType",
     {"eeType", "250"}},
    {"EuroETModel", LumoHw::Euro, [](TLumoHwInstance& i) { As<TLumoEuroHwInstance>(i).SetIsEEType(false); }, "cbEEType",
     {"etExtendedType", "ET-ž 9"}},
    {"EuroVatKind", LumoHw::Euro, [](TLumoHwInstance& i) { As<TLumoEuroHwInstance>(i).SetIsEEType(false); },
     "cbVatLevel2ETType", {"vatSetup/level[id=2]@etType", "Ž"}},
    {"EuroNotePrintMode", LumoHw::Euro, [](TLumoHwInstance&) {}, "CbNotePrintMode", {"notePrintMode", "zalomené ôň"}},
    {"EuroItemNotePrintMode", LumoHw::Euro, [](TLumoHwInstance&) {}, "CbItemNotePrintMode",
     {"itemNotePrintMode", "řádek ů"}},
    {"EuroEkModel", LumoHw::EuroEk, [](TLumoHwInstance&) {}, "cbEkETType", {"eketType", "Euro-ž 900"}},
    {"EuroEkRoundType", LumoHw::EuroEk, [](TLumoHwInstance&) {}, "cbETRoundRoundType",
     {"eketRoundCfg/priceRoundType", "9"}},
    {"EuroEkVatKind", LumoHw::EuroEk, [](TLumoHwInstance&) {}, "cbVatLevel4ETType", {"vatSetup/level[id=4]@eketType", "9"}},
    {"EuroEkNotePrintMode", LumoHw::EuroEk, [](TLumoHwInstance&) {}, "CbNotePrintMode", {"notePrintMode", "zalomené ôň"}},
    {"EuroEkItemNotePrintMode", LumoHw::EuroEk, [](TLumoHwInstance&) {}, "CbItemNotePrintMode",
     {"itemNotePrintMode", "řádek ů"}},
};

class KeptListItemOfType : public ::testing::TestWithParam<ListItemCase> {};

// The stored item the family does not know is the box's last item, chosen;
// an untouched OK stores it back, another item chosen is stored instead.
TEST_P(KeptListItemOfType, TheDialogShowsTheStoredItemUntilAnotherIsChosen)
{
    const ListItemCase& c = GetParam();
    RegisterEuroFamily();
    RegisterEuroDialogs();
    RegisterEuroEkFamily();
    RegisterEuroEkDialogs();
    TLumoCfg cfg(TVersionCtrl("3.0.0.0"), "in", "out", "tmp", "archive");
    TLumoHwInstance* stored = cfg.hwInstances().Add(CreateHwInstance(c.type, &cfg));
    stored->SetDefaults();
    stored->SetId("POKLADŇA č. 3");
    c.setUp(*stored);
    const auto save = [&] {
        auto document = std::make_unique<platform::XmlDocument>();
        auto root = document->createRoot("instance");
        stored->SaveToXml(*document, root);
        return document;
    };
    auto read = save();
    Put(read->root(), c.stored);
    stored->LoadFromXml(read->root());

    auto form = CreateInstanceForm(c.type);
    form->Init(nullptr, false, &cfg);
    form->Load(stored, *stored);
    auto* box = form->findChild<QComboBox*>(c.box);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText().toStdString(), c.stored.value);
    EXPECT_EQ(box->currentIndex(), box->count() - 1);
    form->Store(*stored);
    EXPECT_EQ(At(save()->root(), c.stored.path), c.stored.value);

    form->Load(stored, *stored);
    EXPECT_EQ(box->currentText().toStdString(), c.stored.value);
    box->setCurrentIndex(box->count() - 2);
    form->Store(*stored);
    const std::string written = At(save()->root(), c.stored.path);
    EXPECT_NE(written, c.stored.value);
    EXPECT_EQ(written.rfind("(none", 0), std::string::npos) << written;

    // Shown again, the list has no stored item any more.
    form->Load(stored, *stored);
    EXPECT_NE(box->currentText().toStdString(), c.stored.value);
}

INSTANTIATE_TEST_SUITE_P(Euro, KeptListItemOfType, ::testing::ValuesIn(ListItemCases),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Types, KeptOnEveryType, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A stored list item the family does not know, in the dialogs of the other
// families: the box shows it chosen, an untouched OK keeps it, choosing an
// item of the list stores that item.
struct KeptItemCase {
    const char* name;
    TLumoHwType hw;
    const char* path;  // where the setting is written ("a/b[id=1]@attr")
    const char* box;   // the dialog's box of the setting
    const char* text;  // the stored text no item of the list holds
};

const KeptItemCase ItemCases[] = {
    {"EFoxCommMode", LumoHw::EFox, "commMode", "CbCommMode", "9"},
    {"EFoxLevelFlag", LumoHw::EFox, "vatSetup/level[id=4]@flag", "cbVatFlag4", "9"},
    {"EFoxDrawer", LumoHw::EFox, "defaultDrawer", "cbADrO", "9"},
    {"EFoxPaymentsRegMode", LumoHw::EFox, "paymentsRegMode", "cbPaymentsRegistration", "režim ž"},
    {"EFoxNoteMode", LumoHw::EFox, "notePrintMode", "CbNotePrintMode", "zalomené ôň"},
    {"EFoxItemNoteMode", LumoHw::EFox, "itemNotePrintMode", "CbItemNotePrintMode", "režim ž"},
    {"FPT88Drawer", LumoHw::FPT88, "defaultDrawer", "cbADrO", "9"},
    {"FPT88LevelFlag", LumoHw::FPT88, "vatSetup/level[id=2]@flag", "cbVatLevel2Flag", "9"},
    {"PegasFM06Drawer", LumoHw::PegasFM06, "defaultDrawer", "cbADrO", "9"},
    {"PegasFM06ZXReport", LumoHw::PegasFM06, "zxReportSubType", "cbZXReportSubType", "99"},
    {"PegasFM06Display", LumoHw::PegasFM06, "displayType", "cbDisplayType", "99"},
    {"PegasFM06Header", LumoHw::PegasFM06, "grafickaHlavickaType", "cbGrafickaHlavicka", "99"},
    {"PegasFM06Footer", LumoHw::PegasFM06, "grafickaPatickaType", "cbGrafickaPaticka", "99"},
    {"PegasFM06NoteMode", LumoHw::PegasFM06, "notePrintMode", "CbNotePrintMode", "zalomené ôň"},
    {"PegasFM06ItemNoteMode", LumoHw::PegasFM06, "itemNotePrintMode", "CbItemNotePrintMode", "režim ž"},
};

// The text written at `path` under `instance`.
std::string Written(const platform::XmlNode& instance, const std::string& where)
{
    std::string path = where;
    std::string attribute;
    if (const std::size_t at = path.find('@'); at != std::string::npos) {
        attribute = path.substr(at + 1);
        path.resize(at);
    }
    platform::XmlNode node = instance;
    for (std::size_t from = 0; node && from <= path.size();) {
        const std::size_t slash = std::min(path.find('/', from), path.size());
        node = Step(node, path.substr(from, slash - from));
        from = slash + 1;
    }
    if (!node)
        return "(none)";
    return attribute.empty() ? node.text() : node.attribute(attribute);
}

class KeptListItemOf : public ::testing::TestWithParam<KeptItemCase> {
protected:
    KeptListItemOf()
    {
        RegisterEFoxFamily();
        RegisterEFoxDialogs();
        RegisterFPT88Family();
        RegisterFPT88Dialogs();
        RegisterPegasFM06Family();
        RegisterPegasFM06Dialogs();
    }

    // What the instance writes now.
    std::string WrittenNow() const
    {
        platform::XmlDocument written;
        auto root = written.createRoot("instance");
        stored->SaveToXml(written, root);
        return Written(root, GetParam().path);
    }

    TLumoCfg cfg{TVersionCtrl("3.0.0.0"), "in", "out", "tmp", "archive"};
    TLumoHwInstance* stored = nullptr;
};

TEST_P(KeptListItemOf, TheDialogShowsTheStoredItemUntilAnotherIsChosen)
{
    const KeptItemCase& c = GetParam();
    stored = cfg.hwInstances().Add(CreateHwInstance(c.hw, &cfg));
    stored->SetDefaults();
    stored->SetId("POKLADŇA č. 3");
    {
        platform::XmlDocument document;
        auto root = document.createRoot("instance");
        stored->SaveToXml(document, root);
        Put(root, {c.path, c.text});
        stored->LoadFromXml(root);
    }
    ASSERT_EQ(WrittenNow(), c.text);

    auto form = CreateInstanceForm(c.hw);
    form->Init(nullptr, false, &cfg);
    form->Load(stored, *stored);
    auto* box = form->findChild<QComboBox*>(c.box);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->currentText().toStdString(), c.text);
    EXPECT_EQ(box->currentIndex(), box->count() - 1);
    const int listed = box->count() - 1;

    form->Store(*stored);  // untouched
    EXPECT_EQ(WrittenNow(), c.text);

    // Another item and back to the stored one: still the stored text.
    form->Load(stored, *stored);
    box->setCurrentIndex(0);
    emit box->activated(0);
    box->setCurrentIndex(box->count() - 1);
    emit box->activated(box->count() - 1);
    form->Store(*stored);
    EXPECT_EQ(WrittenNow(), c.text);

    // An item of the list chosen: that item is stored, the extra one is gone.
    form->Load(stored, *stored);
    box->setCurrentIndex(0);
    emit box->activated(0);
    form->Store(*stored);
    const std::string chosen = WrittenNow();
    EXPECT_NE(chosen, c.text);
    form->Load(stored, *stored);
    EXPECT_EQ(box->count(), listed);
    EXPECT_EQ(box->currentIndex(), 0);
}

INSTANTIATE_TEST_SUITE_P(Families, KeptListItemOf, ::testing::ValuesIn(ItemCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The code pages of every dialog: a stored page the list lacks is the box's
// extra item, kept by an untouched OK, let go when another page is chosen.
TEST(KeptListItem, TheCodePageBoxesShowTheStoredPageUntilAnotherIsChosen)
{
    RegisterFPT88Family();
    RegisterFPT88Dialogs();
    for (const auto& [key, boxName, text] :
         {std::tuple<std::string, const char*, std::string>{"codePage", "cbCodePage", "kódovanie č. 7"},
          {"dspCodePage", "cbDspCodePage", "ľščťž"}}) {
        SCOPED_TRACE(key);
        TLumoCfg cfg(TVersionCtrl("3.0.0.0"), "in", "out", "tmp", "archive");
        TLumoHwInstance* stored = cfg.hwInstances().Add(CreateHwInstance(LumoHw::FPT88, &cfg));
        stored->SetDefaults();
        stored->SetId("POKLADŇA č. 4");
        stored->storedChoices().Read(key, text, CodePageByName(text), CodePageName(CodePageByName(text)));
        auto form = CreateInstanceForm(LumoHw::FPT88);
        form->Init(nullptr, false, &cfg);
        form->Load(stored, *stored);
        auto* box = form->findChild<QComboBox*>(boxName);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->currentText().toStdString(), text);
        EXPECT_EQ(box->currentIndex(), box->count() - 1);

        form->Store(*stored);  // untouched
        const TLumoStoredChoices::TChoice* kept = stored->storedChoices().Find(key);
        ASSERT_TRUE(kept);
        EXPECT_FALSE(kept->released);
        EXPECT_EQ(kept->text, text);

        form->Load(stored, *stored);
        box->setCurrentIndex(1);
        form->Store(*stored);
        kept = stored->storedChoices().Find(key);
        EXPECT_TRUE(!kept || kept->released);
        form->Load(stored, *stored);
        EXPECT_NE(box->currentText().toStdString(), text);
    }
}

}  // namespace
