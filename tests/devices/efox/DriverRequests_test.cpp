// What the EFox driver sends for every operation kind: the ProFis talk line
// for line and the FisRetail documents byte for byte, with the drawer
// handling around receipts, the journal steps after a Z report and the
// requests it refuses.
#include "EFoxFixture.h"

#include "library/CZCnvStr.h"
#include "library/PREVDtTm.h"
#include "platform/Clock.h"

namespace {

using namespace efoxtest;

const std::string FP = "FiscalPrinter";
// The ProFis talk carries the tender name in windows-1250, where ť is the single byte 9D. The
// FisRetail documents are compared with the UTF-8 spelling instead.
const std::string Cash1250 = "Hotovos\x9D";

class DriverRequests : public EFoxFixture {};

TEST_F(DriverRequests, PingAndGetInfoAskForTheSerialNumber)
{
    TPOSOPing ping;
    auto request = Build(ping, EFoxCommMode::ProFis);
    ASSERT_TRUE(request->talk());
    EXPECT_EQ(request->talk()->Name, "POSSPing");
    // Both operations send this one command and differ only in the name of the talk.
    EXPECT_EQ(Wire(*request->talk()), "gP\tREQ\t11\n");
    // Points at the command whose answer holds the result; here it is the only one.
    EXPECT_EQ(request->talk()->ResultCommandTalk(), &request->talk()->Items(0));

    TPOSOGetInfo info;
    EXPECT_EQ(Build(info, EFoxCommMode::ProFis)->talk()->Name, "POSSGetInfo");
    auto veriFi = Build(info, EFoxCommMode::VeriFi);
    EXPECT_FALSE(veriFi->talk());
    // A VeriFi request has no talk. It is a document file, and it has to lie under the temporary
    // directory.
    EXPECT_EQ(veriFi->fileName().rfind(tmpDir, 0), 0u);
    EXPECT_EQ(ReadFile(veriFi->fileName()),
              FisRetailDoc("FS_CMND_GET_PROPERTY", FP,
                           "<GetPropertyReq><Property><Name>SerialNumber</Name></Property></GetPropertyReq>"));
}

TEST_F(DriverRequests, CashInIsRoundedByItsTenderAndChecksTheDrawer)
{
    TPOSOCashIn cash;
    auto payment = std::make_unique<TPOSOSalePayment>();
    payment->paymentId = 0;
    // The tender's rounding turns 12.344 into 12.34. The talk writes it with four decimals as
    // 12.3400, the document without trailing zeros.
    payment->amount = Money(12.344);
    cash.payments.Add(std::move(payment));

    auto proFis = Build(cash, EFoxCommMode::ProFis);
    EXPECT_EQ(proFis->talk()->Name, "POSSCashIn");
    EXPECT_EQ(Wire(*proFis->talk()), "gP\tREQ\t71\nbFR\tREQ\t3\t\npRC\tREQ\t12.3400\t0\neFR\tREQ\t1\n");
    // Cash operations have no command whose answer is taken as the result, so callers must expect
    // null here.
    EXPECT_EQ(proFis->talk()->ResultCommandTalk(), nullptr);

    instance->autoDrawerOpening = true;
    // The setting counts drawers from 0 and the printer from 1, so 1 is sent as 2 in both modes.
    instance->defaultDrawer = 1;
    // The drawer command comes after eFR, once the receipt is closed.
    EXPECT_EQ(Mnemonics(*Build(cash, EFoxCommMode::ProFis)->talk()), "gP,bFR,pRC,eFR,oD");
    EXPECT_EQ(Build(cash, EFoxCommMode::ProFis)->talk()->Items(4).GetRequestText(), "oD\tREQ\t2\n");

    auto veriFi = Build(cash, EFoxCommMode::VeriFi);
    EXPECT_EQ(ReadFile(veriFi->fileName()),
              FisRetailDoc("FS_CMND_PRINT_CASHIN_RECEIPT", FP,
                           "<PrintCashInReceiptReq><BeginFiscalReceiptReq><Type>FP_RT_CASH_IN</Type>"
                           "</BeginFiscalReceiptReq><PrintRecCashReq>12.34</PrintRecCashReq><EndFiscalReceiptReq>"
                           "<DocSeparation>1</DocSeparation></EndFiscalReceiptReq></PrintCashInReceiptReq>"));
    // Ahead of the receipt the printer's own drawer opening is switched off, even though the
    // instance wants the drawer opened. The opening is then done by the document that follows the
    // receipt.
    ASSERT_EQ(veriFi->beforeAppendices().Count(), 1);
    EXPECT_EQ(ReadFile(veriFi->beforeAppendices().Items(0).GetFileName()),
              FisRetailDoc("FS_CMND_SET_PROPERTY", FP,
                           "<SetPropertyReq><Property><Name>AutomaticDrawerOpening</Name><Value>0</Value></Property>"
                           "</SetPropertyReq>"));
    ASSERT_EQ(veriFi->afterAppendices().Count(), 1);
    EXPECT_EQ(ReadFile(veriFi->afterAppendices().Items(0).GetFileName()),
              FisRetailDoc("FS_CMND_OPEN_DRAWER", FP, "<OpenDrawerReq><Number>2</Number></OpenDrawerReq>"));
}

TEST_F(DriverRequests, CashOutWithoutAutomaticDrawerHasNoAfterDocument)
{
    // Tender 3 has to be configured, because a payment with an unknown tender makes the whole
    // request fail.
    AddTender(3, "Karta");
    TPOSOCashOut cash;
    for (auto [id, amount] : {std::pair{0, 5.0}, std::pair{3, 2.5}}) {
        auto payment = std::make_unique<TPOSOSalePayment>();
        // The pairs are deduced with int, hence the cast to the narrower id.
        payment->paymentId = static_cast<std::uint8_t>(id);
        payment->amount = Money(amount);
        cash.payments.Add(std::move(payment));
    }
    auto proFis = Build(cash, EFoxCommMode::ProFis);
    EXPECT_EQ(proFis->talk()->Name, "POSSCashOut");
    // Each payment keeps its own line with its tender code at the end. Only the receipt type, 4
    // instead of 3, differs from a cash-in.
    EXPECT_EQ(Wire(*proFis->talk()),
              "gP\tREQ\t71\nbFR\tREQ\t4\t\npRC\tREQ\t5.0000\t0\npRC\tREQ\t2.5000\t3\neFR\tREQ\t1\n");
    auto veriFi = Build(cash, EFoxCommMode::VeriFi);
    // The document has room for one amount, so the payments are added up: 5 + 2.5 = 7.5.
    EXPECT_NE(ReadFile(veriFi->fileName()).find("<PrintRecCashReq>7.5</PrintRecCashReq>"), std::string::npos);
    // The printer's automatic opening is switched off here too, so without an after document the
    // drawer stays shut.
    EXPECT_EQ(veriFi->beforeAppendices().Count(), 1);
    EXPECT_EQ(veriFi->afterAppendices().Count(), 0);
}

// A cash payment whose tender is not configured is refused, never printed without it.
TEST_F(DriverRequests, CashWithAnUnconfiguredTenderIsRefused)
{
    for (auto mode : {EFoxCommMode::ProFis, EFoxCommMode::VeriFi}) {
        TPOSOCashIn cash;
        // The first payment is valid and only the second has an unknown tender, which shows that
        // the request is dropped as a whole and not sent with the part that fits.
        for (std::uint8_t id : {0, 3}) {
            auto payment = std::make_unique<TPOSOSalePayment>();
            payment->paymentId = id;
            payment->amount = Money(1);
            cash.payments.Add(std::move(payment));
        }
        std::string error;
        auto request = Build(cash, mode, &error);
        EXPECT_TRUE(request->IsEmpty()) << int(mode);
        // A document left in front would still change the printer's setting although no receipt
        // follows.
        EXPECT_EQ(request->beforeAppendices().Count(), 0);
        // The message has to name the tender code that is not configured.
        EXPECT_NE(error.find("3"), std::string::npos) << error;
    }
}

TEST_F(DriverRequests, ReportZExportsAndClearsTheJournalsWhenSet)
{
    TPOSOReportZ report;
    instance->ExportClearEJAfterZReport = false;
    auto plain = Build(report, EFoxCommMode::ProFis);
    EXPECT_EQ(Wire(*plain->talk()), "pZR\tREQ\ngD\tREQ\t75\t0\n");
    // The result comes from the gD query after the report, not from the printing command in front
    // of it.
    EXPECT_EQ(plain->talk()->ResultCommandTalk(), &plain->talk()->Items(1));
    EXPECT_EQ(Build(report, EFoxCommMode::VeriFi)->afterAppendices().Count(), 0);

    instance->ExportClearEJAfterZReport = true;
    // In the talk each journal is exported and cleared before the next one starts: eJ 1, cJ 1, eJ
    // 2, cJ 2. The documents below run both exports first and then both clearings.
    EXPECT_EQ(Wire(*Build(report, EFoxCommMode::ProFis)->talk()),
              "pZR\tREQ\ngD\tREQ\t75\t0\neJ\tREQ\t1\t0\ncJ\tREQ\t1\neJ\tREQ\t2\t0\ncJ\tREQ\t2\n");
    auto veriFi = Build(report, EFoxCommMode::VeriFi);
    EXPECT_EQ(ReadFile(veriFi->fileName()), FisRetailDoc("FS_CMND_PRINT_ZREPORT", FP, "<PrintZReportReq/>"));
    const auto& after = veriFi->afterAppendices();
    ASSERT_EQ(after.Count(), 4);
    const char* expected[] = {"<ExportJournalReq>EJ_TP_TEXT<", "<ExportJournalReq>EJ_TP_BINARY<",
                              "<ClearJournalReq>EJ_TP_TEXT<", "<ClearJournalReq>EJ_TP_BINARY<"};
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(ReadFile(after.Items(i).GetFileName()).find(expected[i]), std::string::npos) << i;
    // Each clearing waits for its own export.
    EXPECT_EQ(after.Items(0).RunOnlyAfterSuccessOf, -1);
    // The number is an index into this same list: the text clearing at 2 depends on the text
    // export at 0, the binary clearing at 3 on the binary export at 1. Reordering the documents
    // means changing these indexes too.
    EXPECT_EQ(after.Items(2).RunOnlyAfterSuccessOf, 0);
    EXPECT_EQ(after.Items(3).RunOnlyAfterSuccessOf, 1);
}

TEST_F(DriverRequests, IntervalReportsByDateAndNumber)
{
    TPOSOReportIDate dates;
    dates.reportType = 1;
    // The arguments are day, month and year.
    dates.dateFrom = EncodeDayNumber(1, 3, 2024);
    dates.dateTo = EncodeDayNumber(31, 3, 2024);
    auto proFis = Build(dates, EFoxCommMode::ProFis);
    EXPECT_EQ(proFis->talk()->Name, "POSSReportIDate");
    // After pR, 2 selects by date and 1 the detailed report. The dates are written as day, month,
    // year and a time of 0000, while the document uses year-month-day.
    EXPECT_EQ(Wire(*proFis->talk()), "pR\tREQ\t2\t1\t010320240000\t310320240000\n");
    EXPECT_NE(ReadFile(Build(dates, EFoxCommMode::VeriFi)->fileName())
                  .find("<IntervalReference>ByDate</IntervalReference><DetailScale>FP_RT_DETAILED</DetailScale>"
                        "<StartPoint>2024-03-01</StartPoint><EndPoint>2024-03-31</EndPoint>"),
              std::string::npos);

    TPOSOReportINumber numbers;
    numbers.numberFrom = 3;
    numbers.numberTo = 17;
    // Here 1 selects by number and 2 the summary, which is what an unset report type gives.
    EXPECT_EQ(Wire(*Build(numbers, EFoxCommMode::ProFis)->talk()), "pR\tREQ\t1\t2\t3\t17\n");
    EXPECT_NE(ReadFile(Build(numbers, EFoxCommMode::VeriFi)->fileName())
                  .find("<IntervalReference>ByNumber</IntervalReference><DetailScale>FP_RT_SUMMARY</DetailScale>"
                        "<StartPoint>3</StartPoint><EndPoint>17</EndPoint>"),
              std::string::npos);
}

TEST_F(DriverRequests, DisplayLinesArePaddedToThirtyWithAFinalDot)
{
    TPOSODisplayText none;
    // 29 blanks and the dot make 30 characters. Both rows are sent even when there is no text, so
    // whatever was on the display is overwritten.
    const std::string empty = std::string(29, ' ') + ".";
    EXPECT_EQ(Wire(*Build(none, EFoxCommMode::ProFis)->talk()),
              "dTA\tREQ\t1\t1\t" + empty + "\ndTA\tREQ\t2\t1\t" + empty + "\n");
    TPOSODisplayText full;
    // Three cases at once: 29 characters leave room for just the dot, 31 are sent whole without
    // one, and a third line is dropped because the display has two rows.
    full.lines = {std::string(29, 'a'), std::string(31, 'b'), "ignored"};
    EXPECT_EQ(Wire(*Build(full, EFoxCommMode::ProFis)->talk()),
              "dTA\tREQ\t1\t1\t" + std::string(29, 'a') + ".\ndTA\tREQ\t2\t1\t" + std::string(31, 'b') + "\n");
    instance->SetDspCodePage(LumoCodePage::CP852);
    TPOSODisplayText slovak;
    // The literal is split because a hex escape takes all hex digits that follow, and the a of
    // "aj" is one.
    slovak.lines = {ConvertCodePage("\xC8" "aj", 3, 2)};
    // Padding counts characters: Čaj is 3, with 26 blanks and the dot 30, although Č takes two
    // bytes in the UTF-8 document.
    EXPECT_NE(ReadFile(Build(slovak, EFoxCommMode::VeriFi)->fileName())
                  .find("<Line Row=\"1\" Column=\"1\">Čaj" + std::string(26, ' ') + ".</Line><Line Row=\"2\" Column=\"1\">"),
              std::string::npos);
}

TEST_F(DriverRequests, DrawerAndCopy)
{
    instance->defaultDrawer = 0;
    TPOSOOpenDrawer drawer;
    auto proFis = Build(drawer, EFoxCommMode::ProFis);
    EXPECT_EQ(proFis->talk()->Name, "POSSOpenDrawer");
    EXPECT_EQ(Wire(*proFis->talk()), "oD\tREQ\t1\n");
    auto veriFi = Build(drawer, EFoxCommMode::VeriFi);
    EXPECT_EQ(ReadFile(veriFi->fileName()),
              FisRetailDoc("FS_CMND_OPEN_DRAWER", FP, "<OpenDrawerReq><Number>1</Number></OpenDrawerReq>"));
    // Only receipts switch the automatic opening off first; a plain drawer request needs no
    // document ahead of it.
    EXPECT_EQ(veriFi->beforeAppendices().Count(), 0);
    TPOSOLastBillCopy copy;
    EXPECT_EQ(Wire(*Build(copy, EFoxCommMode::ProFis)->talk()), "pDR\tREQ\n");
    EXPECT_EQ(ReadFile(Build(copy, EFoxCommMode::VeriFi)->fileName()),
              FisRetailDoc("FS_CMND_PRINT_DUPLICATE_RECEIPT", FP, "<PrintDuplicateReceiptReq/>"));
    TPOSOReportX x;
    EXPECT_EQ(Wire(*Build(x, EFoxCommMode::ProFis)->talk()), "pXR\tREQ\n");
}

TEST_F(DriverRequests, CopiesOfDocumentsAreNotSupported)
{
    TPOSOBillCopy bill;
    TPOSOReportZCopy z;
    TPOSORegisterLocation location;
    for (auto mode : {EFoxCommMode::ProFis, EFoxCommMode::VeriFi}) {
        std::string error;
        EXPECT_TRUE(Build(bill, mode, &error)->IsEmpty());
        EXPECT_EQ(error, "Zařízení příkaz nepodporuje.");
        EXPECT_TRUE(Build(z, mode, &error)->IsEmpty());
        EXPECT_EQ(error, "Zařízení příkaz nepodporuje.");
        EXPECT_TRUE(Build(location, mode, &error)->IsEmpty());
        // This operation is refused like the others but with no reason given. As error still held
        // the previous text, Build must have emptied it.
        EXPECT_EQ(error, "");
    }
}

// --- the sale ---

class SaleRequests : public EFoxFixture {
protected:
    // Fills one sale with the cases that matter: two lines ahead of an item, a note that is too
    // long, a discount, an item priced zero and a refund. The lines add up to 1.2 - 0.5 - 0.1 =
    // 0.6, paid with 1.
    SaleRequests()
    {
        sale.title = "Blocek";
        sale.description.headerLines = {"Obchod"};
        sale.description.footerLines = {"Dakujeme"};
        sale.notes = {"Poznamka"};
        AddItem(TPOSOItemKind::Sale, "Chlieb", 1.2, 2, 0.6, "ks").description.preLines = {"pre1", "pre2"};
        sale.items.Items(0)->notes = {std::string(50, 'n')};
        // Price and unit price differ on purpose. The talk sends the unit price rounded, 1.2345 as
        // 1.2300, while the document sends the price, 0.5.
        AddItem(TPOSOItemKind::Discount, "Zlava", 0.5, 1, 1.2345, "");
        // An item with a zero price is left out of both outputs, and its note goes with it.
        AddItem(TPOSOItemKind::Sale, "Nic", 0, 1, 0, "ks").notes = {"never printed"};
        AddItem(TPOSOItemKind::Refund, "Flasa", 0.1, 1, 0.1, "ks");
        auto payment = std::make_unique<TPOSOSalePayment>();
        payment->amount = Money(1);
        sale.payments.Add(std::move(payment));
        instance->itemNotePrintMode = 1;
    }
    // Adds one item at VAT level 1 and returns it, so the caller can complete its texts in place.
    // The price is that of the whole line and is not computed: Chlieb passes 1.2 for 2 pieces at
    // 0.6.
    TPOSOSaleItem& AddItem(TPOSOItemKind kind, const std::string& text, double price, double quantity, double unit,
                           const std::string& unitName)
    {
        auto item = std::make_unique<TPOSOSaleItem>();
        item->kind = kind;
        item->description.mainLine = text;
        item->price = Money(price);
        item->quantity = Money(quantity);
        item->unitPrice = Money(unit);
        item->unitName = unitName;
        item->vatLevel = 1;
        return *sale.items.Add(std::move(item));
    }
    TPOSOSale sale;
};

TEST_F(SaleRequests, ProFisReceiptLineForLine)
{
    auto request = Build(sale, EFoxCommMode::ProFis);
    const TPfTalk& talk = *request->talk();
    EXPECT_EQ(talk.Name, "POSSSale");
    // Only the first of the two lines ahead of Chlieb is sent, and its note of 50 characters is
    // cut to 37. The sale's own note is missing because notePrintMode is left at its default.
    EXPECT_EQ(Wire(talk), "gP\tREQ\t71\n"
                          "bFR\tREQ\t1\t\n"
                          "pRM\tREQ\t2\tBlocek\n"
                          "pRM\tREQ\t2\tObchod\n"
                          "pRI\tREQ\tChlieb\t1.2000\t2.000\t1\t0.6000\tks\tpre1\t\n"
                          "pRM\tREQ\t2\t" + std::string(37, 'n') + "\n"
                          "pRIA\tREQ\t1\tZlava\t1.2300\t1\t\t\n"
                          "pRIR\tREQ\tFlasa\t0.1000\t1.000\t1\t0.1000\tks\t\t\n"
                          "pRT\tREQ\t0.6000\t1.0000\t" + Cash1250 + "\t\t\n"
                          "pRM\tREQ\t2\tDakujeme\n"
                          "eFR\tREQ\t1\n"
                          "gD\tREQ\t75\t0\n"
                          "gD\tREQ\t46\t0\n");
    // Two queries close the talk, and the result is taken from the first of them, the last command
    // but one.
    EXPECT_EQ(talk.ResultCommandTalk(), &talk.Items(talk.Count() - 2));
    EXPECT_TRUE(talk.Items(0).data() != nullptr);
}

TEST_F(SaleRequests, NotesTitlesAndDrawer)
{
    // The title is too long for one line and is split at its blank. The header line of 45
    // characters has no blank and is sent whole.
    sale.title = std::string(30, 'T') + " " + std::string(20, 'U');
    sale.description.headerLines = {std::string(45, 'H')};
    instance->notePrintMode = 2;
    sale.notes = {"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii"};
    instance->autoDrawerOpening = true;
    auto request = Build(sale, EFoxCommMode::ProFis);
    const std::string wire = Wire(*request->talk());
    EXPECT_NE(wire.find("pRM\tREQ\t2\t" + std::string(30, 'T') + "\npRM\tREQ\t2\t" + std::string(20, 'U') + "\n"),
              std::string::npos);
    EXPECT_NE(wire.find("pRM\tREQ\t2\t" + std::string(45, 'H') + "\n"), std::string::npos);
    // Words are kept together: seven take 34 characters and an eighth would make 39. The notes
    // stand right before eFR, so they follow the footer lines.
    EXPECT_NE(wire.find("pRM\tREQ\t2\taaaa bbbb cccc dddd eeee ffff gggg\npRM\tREQ\t2\thhhh iiii\neFR"), std::string::npos)
        << wire;
    // The drawer command is 9 bytes long and must be the very last, behind the two closing queries
    // as well.
    EXPECT_EQ(wire.substr(wire.size() - 9), "oD\tREQ\t1\n");
}

TEST_F(SaleRequests, QuantityIsRoundedOnlyWhenSet)
{
    sale.items.Items(0)->quantity = Money(1.23456);
    // With the rounding off, the quantity is still brought to the three decimals of the command:
    // 1.23456 gives 1.235 and 1.2344 gives 1.234.
    instance->itemQuantityRoundActive = false;
    EXPECT_NE(Wire(*Build(sale, EFoxCommMode::ProFis)->talk()).find("\tChlieb\t1.2000\t1.235\t"), std::string::npos);
    sale.items.Items(0)->quantity = Money(1.2344);
    EXPECT_NE(Wire(*Build(sale, EFoxCommMode::ProFis)->talk()).find("\tChlieb\t1.2000\t1.234\t"), std::string::npos);
    instance->itemQuantityRoundActive = true;
    instance->itemQuantityRound.minimal = Money(0.5);
    // With steps of 0.5 and a border of 0.25, the remainder 0.2344 of 1.2344 is below the border,
    // so the quantity falls to 1.000. The line's price stays at 1.2000.
    instance->itemQuantityRound.upBorder = Money(0.25);
    EXPECT_NE(Wire(*Build(sale, EFoxCommMode::ProFis)->talk()).find("\tChlieb\t1.2000\t1.000\t"), std::string::npos);
}

TEST_F(SaleRequests, RefundReceiptCarriesTheNegativeTotal)
{
    TPOSOSale refund;
    auto item = std::make_unique<TPOSOSaleItem>();
    item->kind = TPOSOItemKind::Refund;
    item->description.mainLine = "Vratka";
    item->price = Money(12.5);
    item->quantity = Money(1);
    item->unitPrice = Money(12.5);
    refund.items.Add(std::move(item));
    auto payment = std::make_unique<TPOSOSalePayment>();
    // The item keeps a positive price and its command marks it as a refund; only the total and the
    // payment are negative. The amount paid is sent as 0.0000, and the receipt type remains 1 as
    // for a sale.
    payment->amount = Money(-12.5);
    refund.payments.Add(std::move(payment));
    const std::string wire = Wire(*Build(refund, EFoxCommMode::ProFis)->talk());
    EXPECT_NE(wire.find("bFR\tREQ\t1\t\npRIR\tREQ\tVratka\t12.5000\t"), std::string::npos) << wire;
    EXPECT_NE(wire.find("pRT\tREQ\t-12.5000\t0.0000\t" + Cash1250 + "\t\t\n"), std::string::npos) << wire;
}

TEST_F(SaleRequests, FisRetailDocumentByteForByte)
{
    // The transaction id is the time of building, 20240305140709 here. The clock has to be fixed
    // before Build and stay in scope during it, or the bytes would differ on every run.
    platform::ScopedFixedClock clock({2024, 3, 5, 14, 7, 9, 0});
    instance->autoDrawerOpening = true;
    auto request = Build(sale, EFoxCommMode::VeriFi);
    // Compared with the talk, the item's note is missing and the numbers have no trailing zeros.
    EXPECT_EQ(ReadFile(request->fileName()),
              FisRetailDoc(
                  "FS_CMND_PRINT_FISCAL_RECEIPT", FP,
                  "<PrintFiscalReceiptReq><BeginFiscalReceiptReq TransactionId=\"20240305140709\"><Type>FP_RT_SALES</Type>"
                  "</BeginFiscalReceiptReq>"
                  "<PrintRecMessageReq><Type>FP_MT_FREE_TEXT2</Type><Text>Blocek</Text></PrintRecMessageReq>"
                  "<PrintRecMessageReq><Type>FP_MT_FREE_TEXT2</Type><Text>Obchod</Text></PrintRecMessageReq>"
                  "<PrintRecItemReq><Description>Chlieb</Description><Price>1.2</Price><Quantity>2</Quantity>"
                  "<VatId>1</VatId><UnitPrice>0.6</UnitPrice><UnitName>ks</UnitName><PreLine>pre1</PreLine>"
                  "</PrintRecItemReq>"
                  "<PrintRecItemAdjustmentReq><Type>FP_AT_AMOUNT_DISCOUNT</Type><Description>Zlava</Description>"
                  "<Amount>0.5</Amount><VatId>1</VatId></PrintRecItemAdjustmentReq>"
                  "<PrintRecItemRefundReq><Description>Flasa</Description><Price>0.1</Price><Quantity>1</Quantity>"
                  "<VatId>1</VatId><UnitPrice>0.1</UnitPrice><UnitName>ks</UnitName></PrintRecItemRefundReq>"
                  "<PrintRecTotalReq><Total>0.6</Total><Payment>1</Payment><Description>Hotovosť</Description>"
                  "</PrintRecTotalReq>"
                  "<PrintRecMessageReq><Type>FP_MT_FREE_TEXT2</Type><Text>Dakujeme</Text></PrintRecMessageReq>"
                  "<EndFiscalReceiptReq><DocSeparation>1</DocSeparation></EndFiscalReceiptReq></PrintFiscalReceiptReq>"));
    EXPECT_EQ(request->beforeAppendices().Count(), 1);
    EXPECT_EQ(request->afterAppendices().Count(), 1);
}

// Texts from the request cannot break a line or a document.
TEST_F(SaleRequests, ControlBytesOfRequestTextsBecomeBlanks)
{
    // In the talk a tab separates fields and a line feed ends a command, so either would shift or
    // split what follows. Each control byte becomes one blank, which is why two blanks remain at
    // the end.
    sale.items.Items(0)->description.mainLine = "Chlieb\tcierny\r\n";
    EXPECT_NE(Wire(*Build(sale, EFoxCommMode::ProFis)->talk()).find("pRI\tREQ\tChlieb cierny  \t1.2000"),
              std::string::npos);
    EXPECT_NE(ReadFile(Build(sale, EFoxCommMode::VeriFi)->fileName()).find("<Description>Chlieb cierny  </Description>"),
              std::string::npos);
}

// The document's texts are decoded from the instance's code page, not the system's.
TEST_F(SaleRequests, FisRetailTextsFollowTheInstanceCodePage)
{
    for (std::uint8_t page : {LumoCodePage::MJK, LumoCodePage::CP852, LumoCodePage::UTF8}) {
        // Set before the text is encoded and the request is built, so the instance and the item
        // agree on the page.
        instance->SetCodePage(page);
        sale.items.Items(0)->description.mainLine = devcommon::ToDeviceCodePage("Čaj šípkový", page);
        const std::string document = ReadFile(Build(sale, EFoxCommMode::VeriFi)->fileName());
        EXPECT_NE(document.find("<Description>Čaj šípkový</Description>"), std::string::npos) << int(page);
        // The tender's name is not encoded again by the test, yet it has to come out right under
        // each page too.
        EXPECT_NE(document.find("<Description>Hotovosť</Description>"), std::string::npos) << int(page);
    }
}

// --- the invoice payment ---

class PaymentRequests : public EFoxFixture {
protected:
    // Three lines: an invoice without a name, one with a zero amount and a credit note. They add
    // up to 25 - 5 = 20.
    PaymentRequests()
    {
        for (auto [amount, text, refund] : {std::tuple{25.0, "", false}, std::tuple{0.0, "Nula", false},
                                            std::tuple{5.0, "Dobropis 7", true}}) {
            auto item = std::make_unique<TPOSOPaymentItem>();
            item->amount = Money(amount);
            item->description.mainLine = text;
            item->isRefund = refund;
            payment.items.Add(std::move(item));
        }
    }
    TPOSOPayment payment;
};

TEST_F(PaymentRequests, ProFisSkipsZeroLinesAndNamesUnnamedInvoices)
{
    auto request = Build(payment, EFoxCommMode::ProFis);
    EXPECT_EQ(request->talk()->Name, "POSSPayment");
    // The zero line is dropped and the unnamed one gets a default text. Items go to VAT level 4,
    // the one flagged for invoice payments, and the total of 20.0000 is also sent as the amount
    // paid.
    EXPECT_EQ(Wire(*request->talk()), "gP\tREQ\t71\n"
                                      "bFR\tREQ\t5\t\n"
                                      "pRI\tREQ\t\xDAhrada faktury\t25.0000\t1.000\t4\t25.0000\t\t\t\n"
                                      "pRIR\tREQ\tDobropis 7\t5.0000\t1.000\t4\t5.0000\t\t\t\n"
                                      "pRT\tREQ\t20.0000\t20.0000\t" + Cash1250 + "\t\t\n"
                                      "eFR\tREQ\t1\n"
                                      "gD\tREQ\t75\t0\n"
                                      "gD\tREQ\t46\t0\n");
}

TEST_F(PaymentRequests, FisRetailWritesEveryLine)
{
    const std::string document = ReadFile(Build(payment, EFoxCommMode::VeriFi)->fileName());
    EXPECT_NE(document.find("<Type>FP_RT_SIMPLE_INVOICE</Type>"), std::string::npos);
    // Unlike the talk, the document keeps the line with a zero amount, and an empty unit name is
    // written as an empty element.
    EXPECT_NE(document.find("<PrintRecItemReq><Description>Úhrada faktury</Description><Price>25</Price>"
                            "<Quantity>1</Quantity><VatId>4</VatId><UnitPrice>25</UnitPrice><UnitName/>"
                            "</PrintRecItemReq><PrintRecItemReq><Description>Nula</Description><Price>0</Price>"),
              std::string::npos)
        << document;
    EXPECT_NE(document.find("<PrintRecItemRefundReq><Description>Dobropis 7</Description>"), std::string::npos);
}

TEST_F(PaymentRequests, WithoutOneInvoiceLevelNothingIsBuilt)
{
    // Level 4 already has this flag, so a second one leaves no single level to book the invoice
    // to. The request stays empty and a reason is given.
    instance->vatSetup.Level(5)->flag = EFoxVatFlag::InvoicePayment;
    std::string error;
    EXPECT_TRUE(Build(payment, EFoxCommMode::ProFis, &error)->IsEmpty());
    EXPECT_FALSE(error.empty());
}

}  // namespace
