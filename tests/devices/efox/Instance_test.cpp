// The EFox hardware instance: its configuration element, defaults and
// upgrades, VAT and tender lookups, and the device request's exchange logs.
#include "EFoxFixture.h"

#include "platform/XmlDom.h"
#include "common/InstanceXml.h"

namespace {

using namespace efoxtest;

// Gives the instance's XML exactly as it is stored, so tests can compare whole configurations byte
// by byte instead of field by field.
std::string Saved(const TLumoEFoxHwInstance& instance)
{
    return instancetest::SavedBytes(instance);
}

// A parse failure is recorded as a non-fatal test failure and the document is still returned, so a
// bad literal may show up as further failures in the caller. Callers keep the returned document in
// a local while they load from its root.
platform::XmlDocument Parse(const std::string& xml)
{
    platform::XmlDocument document;
    EXPECT_TRUE(document.loadFromBytes(xml));
    return document;
}

class Instance : public EFoxFixture {};

// The expected text runs from the opening instance tag to its closing tag, so a moved, added or
// dropped element breaks the match; only what surrounds the instance element is left unchecked.
TEST_F(Instance, DefaultsAreWrittenInTheirOrder)
{
    instance->verifiFileName = "/opt/verifi/VeriFi.exe";
    const std::string xml = Saved(*instance);
    // The saved bytes are in code page 1250 while this source is UTF-8. Without the conversion the
    // "ť" in "Hotovosť" would never match.
    EXPECT_NE(xml.find(platform::Utf8ToCp1250("<instance><commMode>1</commMode><comPort>1</comPort><comPortSpeed>9600</comPortSpeed>"
                       "<comPortLifetime>5000</comPortLifetime><comPortLifetimeLogActive>0</comPortLifetimeLogActive>"
                       "<comPortRsWait>10000</comPortRsWait><verifiFileName>/opt/verifi/VeriFi.exe</verifiFileName>"
                       "<vatSetup><level id=\"1\" flag=\"1\" rate=\"20\"/><level id=\"2\" flag=\"1\" rate=\"10\"/>"
                       "<level id=\"3\" flag=\"1\" rate=\"0\"/><level id=\"4\" flag=\"5\" rate=\"0\"/>"
                       "<level id=\"5\" flag=\"4\" rate=\"0\"/><level id=\"6\" flag=\"4\" rate=\"0\"/>"
                       "<level id=\"7\" flag=\"4\" rate=\"0\"/></vatSetup>"
                       "<paymentsSetup><unit id=\"0\" symbol=\"Hotovosť\"><posaSymbols><posaSymbol>EUR</posaSymbol>"
                       "<posaSymbol>Eur</posaSymbol><posaSymbol>HOTOVOST</posaSymbol></posaSymbols><round>"
                       "<minimal>0.01</minimal><upBorder>0.005</upBorder><upBorderIncl>1</upBorderIncl></round></unit>"
                       "</paymentsSetup><paymentsRegSetup/>"
                       "<itemRound><minimal>0.01</minimal><upBorder>0.005</upBorder><upBorderIncl>1</upBorderIncl>"
                       "</itemRound><itemQuantityRound active=\"1\"><minimal>0.001</minimal><upBorder>0.0005</upBorder>"
                       "<upBorderIncl>1</upBorderIncl></itemQuantityRound><nonFiscalLineLength>37</nonFiscalLineLength>"
                       "<notePrintMode>none</notePrintMode><itemNotePrintMode>none</itemNotePrintMode>"
                       "<ExportClearEJAfterZReport>1</ExportClearEJAfterZReport><defaultDrawer>1</defaultDrawer>"
                       "<autoDrawerOpening>0</autoDrawerOpening><paymentsRegMode>nonReg</paymentsRegMode>"
                       "<regPaymentsMaxCount>0</regPaymentsMaxCount></instance>")),
              std::string::npos)
        << xml;
}

// Nearly every setting is moved off its usual value, saved, loaded into a new object and saved
// again. Equal bytes mean that what the writer puts out the reader takes back, since a skipped
// field would fall back to the copy's constructor value. A new setting should get a non-default
// value here too.
TEST_F(Instance, EverySettingSurvivesARoundTrip)
{
    instance->commMode = EFoxCommMode::ProFis;
    instance->comPort = 9;
    instance->comPortSpeed = devstack::SerialSpeed::B115200;
    // Larger than 65535 on purpose: squeezed into 16 bits, 70000 would come back as 4464.
    instance->comPortRsWait = 70000;
    instance->comPortLifetimeLogActive = true;
    instance->vatSetup.Level(6)->flag = EFoxVatFlag::ReturnablePackages;
    instance->vatSetup.Level(6)->rate = Money(19.5);
    instance->itemRound.minimal = Money(0.05);
    instance->itemQuantityRoundActive = false;
    instance->nonFiscalLineLength = 44;
    instance->notePrintMode = 2;
    instance->itemNotePrintMode = 1;
    instance->ExportClearEJAfterZReport = false;
    instance->defaultDrawer = 1;
    instance->autoDrawerOpening = true;
    instance->paymentsRegMode = EFoxPaymentsRegMode::Reg;
    instance->SetRegPaymentsMaxCount(3);
    const std::string first = Saved(*instance);

    TLumoEFoxHwInstance copy(&cfg);
    const auto document = Parse(first);
    copy.LoadFromXml(document.root());
    EXPECT_EQ(Saved(copy), first);
    EXPECT_EQ(copy.comPortRsWait, 70000);
    EXPECT_EQ(copy.paymentsRegSetup.Count(), 3);
    // Registered tenders without a name of their own are numbered from one, so index 1 is "Pl02".
    EXPECT_EQ(copy.paymentsRegSetup.Items(1).Name, "Pl02");
}

// Loading touches just the elements it finds. The values left here are the bare constructor ones,
// such as port 0, speed 0 and no tenders, and not the working setup that the fixture's instance
// carries.
TEST_F(Instance, MissingElementsKeepTheConstructorValues)
{
    TLumoEFoxHwInstance fresh(&cfg);
    const auto document = Parse("<instance/>");
    fresh.LoadFromXml(document.root());
    EXPECT_EQ(fresh.commMode, EFoxCommMode::VeriFi);
    EXPECT_EQ(fresh.comPort, 0);
    EXPECT_EQ(fresh.comPortSpeed, 0);
    EXPECT_TRUE(fresh.paymentsSetup.Empty());
    EXPECT_EQ(fresh.vatSetup.Level(1)->rate, Currency());
    EXPECT_FALSE(fresh.IsConfigured());
}

// Out-of-range or misspelt values must not stop the load. Level ids 0 and 8 lie outside 1 to 7 and
// have to be passed over without touching a neighbouring level.
TEST_F(Instance, OddValuesReadAsTheirDefaults)
{
    TLumoEFoxHwInstance fresh(&cfg);
    const auto document = Parse(
        "<instance><comPortSpeed>19200</comPortSpeed><commMode>7</commMode><defaultDrawer>9</defaultDrawer>"
        "<paymentsRegMode>NONREG</paymentsRegMode><notePrintMode>Hard</notePrintMode><vatSetup>"
        "<level id=\"0\" flag=\"2\" rate=\"5\"/><level id=\"8\" flag=\"2\" rate=\"5\"/><level id=\"2\" flag=\"2\"/>"
        "<level id=\"3\" flag=\"6\" rate=\"7.5\"/></vatSetup></instance>");
    fresh.LoadFromXml(document.root());
    // A speed the printer does not take is kept as stored; the line runs at 9600.
    EXPECT_EQ(fresh.LineSpeed(), devstack::SerialSpeed::B9600);
    // Saving writes the stored speed and not the effective one, so loading and saving a
    // configuration does not silently change 19200 to 9600.
    EXPECT_NE(Saved(fresh).find("<comPortSpeed>19200</comPortSpeed>"), std::string::npos);
    EXPECT_EQ(fresh.commMode, EFoxCommMode::VeriFi);
    EXPECT_EQ(fresh.defaultDrawer, 0);
    // The stored form is "nonReg" and the match is case-sensitive, so "NONREG" is an unknown word
    // and reads as Reg.
    EXPECT_EQ(fresh.paymentsRegMode, EFoxPaymentsRegMode::Reg);
    EXPECT_EQ(fresh.notePrintMode, 0);
    // The element for level 2 has no rate, and its flag of 2 is not taken over.
    EXPECT_EQ(fresh.vatSetup.Level(2)->flag, 0);
    // Flag and rate are judged separately on level 3: the unknown flag 6 becomes 0 while the rate
    // 7.5 is kept.
    EXPECT_EQ(fresh.vatSetup.Level(3)->flag, 0);
    EXPECT_EQ(fresh.vatSetup.Level(3)->rate, Money(7.5));
}

// The saved setup holds one tender, and two loads give two, so loading adds to the list without
// clearing it. Use a new object to read a configuration afresh.
TEST_F(Instance, LoadingTwiceAppendsTheTenders)
{
    TLumoEFoxHwInstance fresh(&cfg);
    const auto document = Parse(Saved(*instance));
    fresh.LoadFromXml(document.root());
    fresh.LoadFromXml(document.root());
    EXPECT_EQ(fresh.paymentsSetup.Count(), 2);
}

// Raising the count creates the missing entries. The first one takes the name and symbols of the
// primary tender with code 1, and later ones get a numbered name and no symbols. Lowering it from
// 5 to 3 changes only the limit, so the list may be longer than regPaymentsMaxCount.
TEST_F(Instance, RegisteredTendersAreFilledButNeverRemoved)
{
    instance->SetRegPaymentsMaxCount(3);
    ASSERT_EQ(instance->paymentsRegSetup.Count(), 3);
    EXPECT_EQ(instance->paymentsRegSetup.Items(0).Name, "Hotovosť");
    EXPECT_EQ(instance->paymentsRegSetup.Items(0).Code, 1);
    EXPECT_EQ(instance->paymentsRegSetup.Items(0).Symbols, (std::vector<std::string>{"EUR", "Eur", "HOTOVOST"}));
    EXPECT_EQ(instance->paymentsRegSetup.Items(2).Name, "Pl03");
    EXPECT_TRUE(instance->paymentsRegSetup.Items(2).Symbols.empty());
    instance->SetRegPaymentsMaxCount(5);
    instance->SetRegPaymentsMaxCount(3);
    EXPECT_EQ(instance->paymentsRegSetup.Count(), 5);
    EXPECT_EQ(instance->regPaymentsMaxCount, 3);
}

struct TenderCountCase {
    // Becomes part of the test's name, so it has to be unique and limited to letters and digits.
    const char* name;
    const char* stored;  // the text of regPaymentsMaxCount in lumo.cfg
    // When false, loading must throw std::out_of_range.
    bool accepted;
    int tenders;  // registered tenders after loading
};

// The rows sit on both sides of each limit: 0 and -1, 99 and 100. The two extreme values still fit
// a 32-bit int, so it is the range check that has to refuse them and not the number parsing.
const TenderCountCase TenderCountCases[] = {
    {"NoneRegistered", "0", true, 0},
    {"TheLastAddressableId", "99", true, 99},
    {"OnePastTheLastId", "100", false, 0},
    {"CorruptHugeValue", "2000000000", false, 0},
    {"MinusOne", "-1", false, 0},
    {"MostNegative", "-2147483648", false, 0},
};

class StoredTenderCount : public EFoxFixture, public testing::WithParamInterface<TenderCountCase> {};

// Tender ids run 0 to 99: a larger or a negative count is refused with the
// value and its place named, before a single tender is made for it.
TEST_P(StoredTenderCount, IsBoundByTheLargestTenderId)
{
    const auto& c = GetParam();
    TLumoEFoxHwInstance fresh(&cfg);
    fresh.SetId("Pokladňa Žilina");
    const auto document =
        Parse(std::string("<instance><regPaymentsMaxCount>") + c.stored + "</regPaymentsMaxCount></instance>");
    if (c.accepted) {
        fresh.LoadFromXml(document.root());
        EXPECT_EQ(fresh.regPaymentsMaxCount, std::stoi(c.stored));
    } else {
        // EXPECT_THROW would not give access to the message, which must name the refused value,
        // the instance and the limit. The explicit failure covers the case where nothing is
        // thrown.
        try {
            fresh.LoadFromXml(document.root());
            ADD_FAILURE() << "a count of " << c.stored << " was taken";
        } catch (const std::out_of_range& e) {
            const std::string why = e.what();
            EXPECT_NE(why.find(c.stored), std::string::npos) << why;
            EXPECT_NE(why.find("lumo.cfg, instance Pokladňa Žilina"), std::string::npos) << why;
            EXPECT_NE(why.find("99"), std::string::npos) << why;
        }
        // The check comes before the assignment, so a refused count leaves the constructor's 0 in
        // place.
        EXPECT_EQ(fresh.regPaymentsMaxCount, 0);
    }
    EXPECT_EQ(fresh.paymentsRegSetup.Count(), c.tenders);
}

INSTANTIATE_TEST_SUITE_P(EFox, StoredTenderCount, testing::ValuesIn(TenderCountCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A refused count leaves both the limit and the list as they were; callers may catch the exception
// and go on with the old setup.
TEST_F(Instance, ACountPastTheLastTenderIdChangesNothing)
{
    instance->SetRegPaymentsMaxCount(2);
    EXPECT_THROW(instance->SetRegPaymentsMaxCount(100), std::out_of_range);
    EXPECT_THROW(instance->SetRegPaymentsMaxCount(-1), std::out_of_range);
    EXPECT_EQ(instance->regPaymentsMaxCount, 2);
    EXPECT_EQ(instance->paymentsRegSetup.Count(), 2);
}

// Each step changes one condition. In nonReg mode the fixture's tender is enough; in Reg mode the
// registered list counts instead and is empty until a count of 1 fills it. VeriFi mode also needs
// the program file to exist, and an empty file will do.
TEST_F(Instance, ConfiguredNeedsThePrimaryTenderAndInVeriFiModeTheProgram)
{
    instance->commMode = EFoxCommMode::ProFis;
    EXPECT_TRUE(instance->IsConfigured());
    instance->paymentsRegMode = EFoxPaymentsRegMode::Reg;
    EXPECT_FALSE(instance->IsConfigured());
    instance->SetRegPaymentsMaxCount(1);
    EXPECT_TRUE(instance->IsConfigured());
    instance->commMode = EFoxCommMode::VeriFi;
    instance->verifiFileName = tmpDir + "VeriFi.exe";
    EXPECT_FALSE(instance->IsConfigured());
    WriteFile(instance->verifiFileName, "");
    EXPECT_TRUE(instance->IsConfigured());
}

// A level must match both the rate and the kind of item. Levels 1 and 3 both carry 20 here, yet a
// sale gets 1 and a package refund gets 3. At rate 0 the refund passes over the invoice level 4
// and takes the non-taxable level 5.
TEST_F(Instance, VatLevelsServeTheirItemKinds)
{
    instance->vatSetup.Level(3)->flag = EFoxVatFlag::ReturnablePackages;
    instance->vatSetup.Level(3)->rate = Money(20);
    instance->vatSetup.Level(5)->flag = EFoxVatFlag::NonTaxable;
    // Starts outside the valid levels 1 to 7, so a lookup that left it alone would be noticed.
    std::uint8_t level = 9;
    EXPECT_TRUE(instance->GetVatLevelForRate(TPOSOItemKind::Sale, level, Money(20), {}));
    EXPECT_EQ(level, 1);
    EXPECT_TRUE(instance->GetVatLevelForRate(TPOSOItemKind::EmptyPackagesRefund, level, Money(20), {}));
    EXPECT_EQ(level, 3);
    EXPECT_TRUE(instance->GetVatLevelForRate(TPOSOItemKind::Refund, level, Money(0), {}));
    EXPECT_EQ(level, 5);
    EXPECT_FALSE(instance->GetVatLevelForRate(TPOSOItemKind::Sale, level, Money(19), {}));
    // A failed lookup also resets the level to 0, so the previous 5 cannot be used by mistake.
    EXPECT_EQ(level, 0);
    // Level 2 does have the rate 10, but it is not flagged for returnable packages.
    EXPECT_FALSE(instance->GetVatLevelForRate(TPOSOItemKind::EmptyPackagesRefund, level, Money(10), {}));
}

// Level 4 is already the invoice level, so flagging level 2 makes two and the setup invalid. The
// search then yields the lower id, 2. A reset leaves none, which is just as invalid.
TEST_F(Instance, ExactlyOneInvoiceLevel)
{
    EXPECT_TRUE(instance->IsVatSetupValid());
    instance->vatSetup.Level(2)->flag = EFoxVatFlag::InvoicePayment;
    EXPECT_FALSE(instance->IsVatSetupValid());
    const TLumoEFoxVatLevel* level = nullptr;
    instance->FindInvoicePaymentVatLevel(level);
    EXPECT_EQ(level->id, 2);
    instance->vatSetup.Reset();
    EXPECT_FALSE(instance->IsVatSetupValid());
}

TEST_F(Instance, PaymentSymbolsIgnoreLetterCase)
{
    EXPECT_EQ(instance->GetPaymentIdForSymbol("hotovost"), 0);
    AddTender(3, "Karta").Symbols = {"KARTA"};
    EXPECT_EQ(instance->GetPaymentIdForSymbol("Karta"), 3);
    // An unknown symbol gives 0, which is also the id of the primary tender, so the result alone
    // cannot tell a match from a miss.
    EXPECT_EQ(instance->GetPaymentIdForSymbol("STRAVENKA"), 0);
    // Filled beforehand to show that the call overwrites the text even when its result is empty.
    std::string name = "x";
    instance->GetPaymentName(3, name);
    EXPECT_EQ(name, "");
}

// Steps newer than the given version are applied: from 1.22 the line length goes from 0 to 40,
// while from 1.99 it stays 0. ProFis is set first because VeriFi is the constructor value, and the
// step that resets the mode would otherwise not be seen.
TEST_F(Instance, UpgradeAppliesEveryStepUpToTheFileVersion)
{
    TLumoEFoxHwInstance old(&cfg);
    old.commMode = EFoxCommMode::ProFis;
    old.UpgradeConfig(TVersionCtrl("1.22"));
    EXPECT_EQ(old.nonFiscalLineLength, 40);
    EXPECT_TRUE(old.ExportClearEJAfterZReport);
    EXPECT_EQ(old.displayLinesCount(), 2);
    EXPECT_TRUE(old.itemQuantityRoundActive);
    EXPECT_EQ(old.itemQuantityRound.minimal, Money(0.001));
    EXPECT_EQ(old.commMode, EFoxCommMode::VeriFi);
    EXPECT_EQ(old.comPortRsWait, 10000);

    TLumoEFoxHwInstance newer(&cfg);
    newer.commMode = EFoxCommMode::ProFis;
    newer.UpgradeConfig(TVersionCtrl("1.99"));
    EXPECT_EQ(newer.commMode, EFoxCommMode::ProFis);
    EXPECT_EQ(newer.nonFiscalLineLength, 0);
}

// The id is typed by the user: the port log stays in the temporary folder.
TEST_F(Instance, PortLogNameIsMadeSafe)
{
    instance->SetId("../../etc/Pokladňa 1");
    const std::string name = instance->CommLogFileName();
    // Slashes and the space each become an underscore, and "ň" becomes two because it is two bytes
    // in UTF-8. The dots may stay, since without separators they cannot lead out of the folder.
    EXPECT_EQ(name, tmpDir + ".._.._etc_Poklad__a_1.log");
    instance->comPortLifetimeLogActive = true;
    instance->WriteCommLog("create communicator");
    const std::string log = ReadFile(name);
    // A search from the end limited to position 0 is a starts-with test: a record opens with its
    // text and a tab, and closes with CR LF.
    EXPECT_EQ(log.rfind("create communicator\t", 0), 0u);
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
}

// --- the device request's files and exchange logs ---

class DeviceRequest : public EFoxFixture {};

// An appendix works out its name from the request's current main file at each call, so renaming
// the request renames appendices already handed out. Files written under the earlier name are not
// covered here.
TEST_F(DeviceRequest, AppendixNamesFollowTheMainFile)
{
    TPOSSEFoxRequest request(tmpDir);
    request.SetFileName(tmpDir + "{A}.tmp");
    auto appendix = request.afterAppendices().NewAppendix();
    EXPECT_EQ(appendix->GetFileName(), tmpDir + "{A}_" + appendix->Id() + ".tmp");
    request.SetFileName(tmpDir + "{C}.tmp");
    EXPECT_EQ(appendix->GetFileName(), tmpDir + "{C}_" + appendix->Id() + ".tmp");
}

// The first number is the place in the exchange and the signed one the distance from the main
// document: two before and one after give 01_-02, 02_-01, 03 and 04_+01. With no appendices the
// main file is saved under the plain name.
TEST_F(DeviceRequest, VeriFiLogsAreNumberedAroundTheMainDocument)
{
    {
        // This request lives in its own block because its destructor deletes main.tmp, which the
        // second request uses again.
        TPOSSEFoxRequest request(tmpDir);
        request.SetFileName(tmpDir + "main.tmp");
        WriteFile(request.fileName(), "main");
        request.SaveTo(tmpDir + "alone.srq");
        EXPECT_EQ(ReadFile(tmpDir + "alone.srq"), "main");
    }
    TPOSSEFoxRequest request(tmpDir);
    request.SetFileName(tmpDir + "main.tmp");
    WriteFile(request.fileName(), "main");
    for (const char* text : {"b1", "b2"}) {
        auto appendix = request.beforeAppendices().NewAppendix();
        WriteFile(appendix->GetFileName(), text);
        request.beforeAppendices().Add(std::move(appendix));
    }
    auto after = request.afterAppendices().NewAppendix();
    WriteFile(after->GetFileName(), "a1");
    // Taken before the move, as the pointer must not be used once the list owns the appendix.
    const std::string afterFile = after->GetFileName();
    request.afterAppendices().Add(std::move(after));
    request.SaveTo(tmpDir + "X.srq");
    EXPECT_EQ(ReadFile(tmpDir + "X_01_-02.srq"), "b1");
    EXPECT_EQ(ReadFile(tmpDir + "X_02_-01.srq"), "b2");
    EXPECT_EQ(ReadFile(tmpDir + "X_03.srq"), "main");
    EXPECT_EQ(ReadFile(tmpDir + "X_04_+01.srq"), "a1");
    EXPECT_FALSE(std::filesystem::exists(tmpDir + "X.srq"));
    // Saving copies the files; the originals stay until their objects are destroyed.
    EXPECT_TRUE(std::filesystem::exists(afterFile));
}

TEST_F(DeviceRequest, FilesGoWithTheirObjects)
{
    // Declared outside the block so the paths can still be checked after the request, and the
    // appendix it owns, have deleted their files.
    std::string main, appendixFile;
    {
        TPOSSEFoxRequest request(tmpDir);
        request.SetFileName(tmpDir + "gone.tmp");
        main = request.fileName();
        WriteFile(main, "x");
        auto appendix = request.beforeAppendices().NewAppendix();
        appendixFile = appendix->GetFileName();
        WriteFile(appendixFile, "y");
        request.beforeAppendices().Add(std::move(appendix));
        EXPECT_FALSE(request.IsEmpty());
    }
    EXPECT_FALSE(std::filesystem::exists(main));
    EXPECT_FALSE(std::filesystem::exists(appendixFile));
}

// A ProFis request has no document files; its log is the recorded talk, and with no talk nothing
// is written.
TEST_F(DeviceRequest, ProFisRequestLogsItsTalkAndTheResponseNothing)
{
    TPOSSEFoxRequest request(tmpDir);
    request.SetCommMode(EFoxCommMode::ProFis);
    EXPECT_TRUE(request.IsEmpty());
    request.SaveTo(tmpDir + "none.srq");
    EXPECT_FALSE(std::filesystem::exists(tmpDir + "none.srq"));
    TPOSOReportX report;
    auto built = Build(report, EFoxCommMode::ProFis);
    built->SaveTo(tmpDir + "talk.srq");
    EXPECT_NE(ReadFile(tmpDir + "talk.srq").find("<pfCommunication><pfTalk"), std::string::npos);
    TPOSSEFoxResponse response(tmpDir);
    response.SetCommMode(EFoxCommMode::ProFis);
    // The response shares the request's talk, so it is not empty, yet it saves nothing: the
    // exchange is already in the request's log and would otherwise be written twice.
    response.SetTalk(built->sharedTalk());
    EXPECT_FALSE(response.IsEmpty());
    response.SaveTo(tmpDir + "talk.srs");
    EXPECT_FALSE(std::filesystem::exists(tmpDir + "talk.srs"));
}

}  // namespace
