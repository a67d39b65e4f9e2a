// The FiP commands: request fields on the line, answers of the data
// commands, and the command assembler's steps.
#include "devices/fiskalpro/fip/FiPCommandAssembler.h"
#include "library/PREVDtTm.h"
#include "platform/ConvertError.h"

#include <gtest/gtest.h>

namespace {

// Wraps an answer body the way ParseResponse is fed here: length field first, then the body, then
// one check byte. Both the length and the check byte are computed over the body alone, by the
// command class's own helpers, so a test supplies nothing but the field text.
std::string AnswerFrame(const std::string& body)
{
    return TFiPCommand::GetLengthField(body) + body + static_cast<char>(TFiPCommand::ComputeLrc(body));
}

// The request body: the frame without prefix, length and check byte.
std::string Body(const TFiPCommand& command)
{
    // The 5 taken off the size is the four leading bytes plus the one trailing check byte. The
    // frame must hold at least those five bytes, since the subtraction is unsigned and would wrap
    // on a shorter one.
    const std::string frame = command.GetRequestText();
    return frame.substr(4, frame.size() - 5);
}

std::string Body(const TFiPTalk& talk, int index)
{
    return Body(*talk.Items(index).Command);
}

std::vector<std::string> Bodies(const TFiPTalk& talk)
{
    std::vector<std::string> out;
    for (int i = 0; i < talk.Count(); ++i)
        out.push_back(Body(talk, i));
    return out;
}

// Gives the command words without their fields, for tests where the order of commands matters and
// the values do not.
std::vector<std::string> Words(const TFiPTalk& talk)
{
    std::vector<std::string> out;
    for (int i = 0; i < talk.Count(); ++i)
        out.push_back(talk.Items(i).GetTalkName());
    return out;
}

std::string Join(const std::vector<std::string>& parts, char separator)
{
    std::string out;
    // The separator goes in front of each part but the first, so empty parts keep their place:
    // "a", "", "b" gives two separators in a row, and a trailing empty part leaves a trailing
    // separator.
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? std::string(1, separator) : std::string()) + parts[i];
    return out;
}

// One row of the request table. The body is held as a function, so the command is built when the
// test runs and not while the table is being registered.
struct TIndexCase {
    const char* name;
    std::function<std::string()> body;
    const char* expected;
};

// The case's name in test listings.
inline void PrintTo(const TIndexCase& c, std::ostream* os)
{
    *os << c.name;
}

class FiPIndexField : public testing::TestWithParam<TIndexCase> {};

TEST_P(FiPIndexField, SendsCodeOrName)
{
    EXPECT_EQ(GetParam().body(), GetParam().expected);
}

// Builds a row's function for commands whose request takes a single index through SetValue. The
// index is captured by value and a fresh command is made per call, so rows share no state.
template <class C>
std::function<std::string()> WithIndex(int index)
{
    return [index] {
        C command;
        command.Request().SetValue(index);
        return Body(command);
    };
}

// The index set by the caller is not necessarily what goes on the line: FTOPEN index 4 sends 20,
// item type index 4 sends Z, and FSGPS index 0 sends 1. Special regulation index 0 sends an empty
// field, leaving the bare command word.
INSTANTIATE_TEST_SUITE_P(
    Commands, FiPIndexField,
    testing::Values(TIndexCase{"FtopenIndex4", WithIndex<TFiPFTOPENCommand>(4), "FTOPEN20"},
                    TIndexCase{"SignalIndex2", WithIndex<TFiPFTSIGNALCommand>(2), "FTSIGNAL2"},
                    TIndexCase{"ItemTypeIndex4", WithIndex<TFiPFITEMHCommand>(4), "FITEMHZ"},
                    TIndexCase{"SpecialRegulationIndex0", WithIndex<TFiPFITEMGCommand>(0), "FITEMG"},
                    TIndexCase{"CustomerIdIndex2", WithIndex<TFiPFTCUSTIDCommand>(2), "FTCUSTIDIC_DPH"},
                    TIndexCase{"GpsIndex0",
                               [] {
                                   TFiPFSGPSCommand c;
                                   c.Request().SetFsgpsType(0);
                                   c.Request().SetLocationExpression("x");
                                   return Body(c);
                               },
                               "FSGPS1\\x"},
                    TIndexCase{"ParagonDateDayOne",
                               [] {
                                   // Neither date nor time is set, so this pins the defaults: day
                                   // number 1 is written as 19000101 and the time as 0000.
                                   TFiPFTEKASADOCDTCommand c;
                                   return Body(c);
                               },
                               "FTEKASADOCDT190001010000"},
                    TIndexCase{"ParagonDateTime",
                               [] {
                                   TFiPFTEKASADOCDTCommand c;
                                   c.Request().SetDate(EncodeDayNumber(31, 1, 2024));
                                   // Time is passed as seconds since midnight: 18 * 3600 + 30 * 60
                                   // = 66600, which is sent as 1830 without seconds.
                                   c.Request().SetTime(18 * 3600 + 30 * 60);
                                   return Body(c);
                               },
                               "FTEKASADOCDT202401311830"},
                    TIndexCase{"ParagonNumberInFull",
                               [] {
                                   TFiPFTEKASADOCNRCommand c;
                                   // The largest unsigned 32-bit value, above the signed 32-bit
                                   // range, so a narrowing to int on the way to the text would
                                   // show up here.
                                   c.Request().SetValue(4294967295LL);
                                   return Body(c);
                               },
                               "FTEKASADOCNR4294967295"}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the refusal table: a read of fields that must fail, and the id of the message that
// TFiPUtils::Text turns into the expected wording.
struct TRefusedField {
    const char* name;
    std::function<void()> read;
    int text;
};

// The case's name in test listings.
inline void PrintTo(const TRefusedField& c, std::ostream* os)
{
    *os << c.name;
}

class FiPRequestReadBack : public testing::TestWithParam<TRefusedField> {};

TEST_P(FiPRequestReadBack, RefusesValuesOutsideTheTable)
{
    try {
        GetParam().read();
        // Reached when the read accepts the value. FAIL records the failure and returns; an
        // exception of a type not derived from TFiPException passes the handler and fails the test
        // through the framework.
        FAIL() << "no exception";
    } catch (const TFiPException& e) {
        EXPECT_EQ(std::string(e.what()), TFiPUtils::Text(GetParam().text));
    }
}

// The values are codes from the line, not indexes, which is why FSGPS refuses 0 although index 0
// is valid when sending. Letter case counts too: items go out with type K, but k is refused.
INSTANTIATE_TEST_SUITE_P(
    Commands, FiPRequestReadBack,
    testing::Values(TRefusedField{"Ftopen", [] { TFiPFTOPENCommandRqData().SetRqFields({"3"}); }, FiPText::FtopenTypeParse},
                    TRefusedField{"Signal", [] { TFiPFTSIGNALCommandRqData().SetRqFields({"4"}); }, FiPText::SignalTypeParse},
                    TRefusedField{"SpecialRegulation", [] { TFiPFITEMGCommandRqData().SetRqFields({"X"}); },
                                  FiPText::SpecialRegulationParse},
                    TRefusedField{"ItemType", [] { TFiPFITEMHCommandRqData().SetRqFields({"k"}); }, FiPText::ItemTypeParse},
                    TRefusedField{"Fsgps", [] { TFiPFSGPSCommandRqData().SetRqFields({"0", "x"}); }, FiPText::FsgpsTypeParse},
                    TRefusedField{"CustomerId", [] { TFiPFTCUSTIDCommandRqData().SetRqFields({"ICZ"}); },
                                  FiPText::CustomerIdTypeParse}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<std::string> FrinfoFields()
{
    // Thirteen fields in line order: the serial number, five payment texts of which two are empty,
    // five rates, then two closing texts. The empty ones must stay, or the rates would move to the
    // wrong positions.
    return {"SN123", "Hotovost", "Karta", "Stravenky", "", "", "20.00", "10.00", "0.00", "0.00", "5.00", "OK", "314"};
}

TEST(FiPAnswers, FrinfoFields)
{
    TFiPFRINFOCommand info;
    info.ParseResponse(AnswerFrame(Join(FrinfoFields(), '\n')));
    const auto& rs = info.Response();
    EXPECT_EQ(rs.serioveCisloTerminalu, "SN123");
    EXPECT_EQ(rs.textNastavenyProTypPlatby[1], "Karta");
    // Currency keeps four decimals in an integer, so 20.00 becomes 20 * 10000 = 200000.
    EXPECT_EQ(rs.hodnotaDPHProIndex[0].raw(), 200000);
    EXPECT_EQ(rs.hodnotaDPHProIndex[4].raw(), 50000);
    EXPECT_EQ(rs.verzeFiskalProBezTecky, "314");
}

TEST(FiPAnswers, FrinfoWithoutItsLastFieldIsTaken)
{
    auto fields = FrinfoFields();
    // Leaves twelve of the thirteen fields. A missing last text must read as empty instead of
    // failing the whole answer.
    fields.pop_back();
    TFiPFRINFOCommand info;
    info.ParseResponse(AnswerFrame(Join(fields, '\n')));
    EXPECT_EQ(info.Response().verzeFiskalProBezTecky, "");
}

TEST(FiPAnswers, FrinfoSplitByBackslashFailsAsConversion)
{
    TFiPFRINFOCommand info;
    // FRINFO fields are separated by newlines, whereas the FTERRUID and FTEKASASTATE answers
    // further down use backslashes. With the wrong separator the failure must surface as a
    // conversion error.
    EXPECT_THROW(info.ParseResponse(AnswerFrame(Join(FrinfoFields(), '\\'))), platform::EConvertError);
}

TEST(FiPAnswers, FrpayinfoSubtypes)
{
    std::vector<std::string> fields{"Karta"};
    // Appends four fields per subtype: flag, name, rate and currency code. Only k == 2 carries the
    // flag 1, so a shift by one subtype is caught by the checks on subtypes[1] and subtypes[0].
    for (int k = 1; k <= 10; ++k)
        for (const std::string& f : {std::string(k == 2 ? "1" : "0"), "sub" + std::to_string(k), std::string("1.2345"),
                                     std::string("EUR")})
            fields.push_back(f);
    TFiPFRPAYINFOCommand pay;
    pay.ParseResponse(AnswerFrame(Join(fields, '\n')));
    const auto& rs = pay.Response();
    EXPECT_EQ(rs.textProTiskuNaBoduJmenoPlatidla, "Karta");
    EXPECT_TRUE(rs.subtypes[1].lzePreplatitVracetPlatidlo);
    EXPECT_FALSE(rs.subtypes[0].lzePreplatitVracetPlatidlo);
    EXPECT_EQ(rs.subtypes[9].textProTiskuNaBoduJmenoPodtypuPlatidla, "sub10");
    EXPECT_EQ(rs.subtypes[9].hodnotaKurzu.raw(), 12345);
    TFiPCommandDataList list;
    rs.GetFields(list);
    // One leading name plus 10 * 4 subtype fields makes 41. Subtype k starts at 1 + 4 * (k - 1),
    // so the tenth starts at 37 and its rate, the third of its four, is item 39.
    EXPECT_EQ(list.Count(), 41);
    EXPECT_EQ(list.Items(39).Name, "hodnotaKurzuProPodtyp10");
    EXPECT_EQ(list.Items(39).Value, "1.2345");
}

TEST(FiPAnswers, DocInfoVatInfoErrUidAndEKasaState)
{
    TFiPFTDOCINFOCommand doc;
    // Before any answer is parsed the date holds day number 1, not 0.
    EXPECT_EQ(doc.Response().fiskalniDatum, 1);
    doc.ParseResponse(AnswerFrame("17\n3\n20240131\n99\nOKP-1\nUID-1"));
    EXPECT_EQ(doc.Response().journaloveCisloDokladu, 17);
    EXPECT_EQ(doc.Response().fiskalniDatum, EncodeDayNumber(31, 1, 2024));
    EXPECT_EQ(doc.Response().uid, "UID-1");
    TFiPCommandDataList list;
    doc.Response().GetFields(list);
    // Text is the form for display, here day.month.year, while the answer itself carried 20240131.
    EXPECT_EQ(list.Items(2).Text, "31.01.2024");

    TFiPFTVATINFOCommand vat;
    // Five prices come first and the tax amounts follow, so dphProIndex[0] is the sixth field:
    // 13.33 gives raw 133300. Amounts may also arrive without decimals, as the plain zeros show.
    vat.ParseResponse(AnswerFrame("80.00\n20.00\n0\n0\n0\n13.33\n1.82\n0\n0"));
    EXPECT_EQ(vat.Response().cenaSDphProIndex[1].raw(), 200000);
    EXPECT_EQ(vat.Response().dphProIndex[0].raw(), 133300);

    TFiPFTERRUIDCommand err;
    // The error number keeps its minus sign; the doubled backslash in the literal is a single
    // separator byte on the line.
    err.ParseResponse(AnswerFrame("UID-X\\-851"));
    EXPECT_EQ(err.Response().uidChybnehoDokladu, "UID-X");
    EXPECT_EQ(err.Response().cisloChybyEKasa, -851);

    TFiPFTEKASASTATECommand state;
    state.ParseResponse(AnswerFrame("6\\30\\20250101\\SK123\\STANDARD\\2\\900"));
    EXPECT_EQ(state.Response().statusEKasy, 6);
    EXPECT_EQ(state.Response().mobilityType, 1);
    EXPECT_EQ(state.Response().pocetVolnychBlokuNaChdu, 900);
    TFiPFTEKASASTATECommand lower;
    try {
        // The mobility word is matched with its case: STANDARD was read as 1 above, standard is
        // refused.
        lower.ParseResponse(AnswerFrame("0\\30\\x\\y\\standard\\0\\0"));
        FAIL();
    } catch (const TFiPException& e) {
        EXPECT_EQ(std::string(e.what()), "mobility type parse error");
    }
}

TEST(FiPAssembler, ItemWithoutReferenceAndRegulationIsSevenCommands)
{
    TFiPTalk talk;
    // Halves round away from zero: 12.345 is sent as 12.35 and 6.1725 as 6.173, where rounding to
    // even would give 12.34 and 6.172. Amounts go out with two decimals, unit price and quantity
    // with three.
    TFiPCommandAssembler::AppendItem(talk, 0, "", 12.345L, "Rohlik", Currency::fromRaw(20000),
                                     Currency::fromRaw(61725), "ks", 1, 0);
    EXPECT_EQ(Bodies(talk), (std::vector<std::string>{"FITEMA12.35", "FITEMP6.173", "FITEMTRohlik", "FITEMQ2.000",
                                                      "FITEMUks", "FITEMHK", "FITEMV1"}));
    TFiPTalk full;
    // A reference and a nonzero regulation add FITEMO and FITEMG, between FITEMH and FITEMV. The
    // empty unit is still sent as its own command, unlike an empty reference.
    TFiPCommandAssembler::AppendItem(full, 2, "REF-1", 12.344L, "x", {}, {}, "", 2, 1);
    EXPECT_EQ(Words(full), (std::vector<std::string>{"FITEMA", "FITEMP", "FITEMT", "FITEMQ", "FITEMU", "FITEMH",
                                                     "FITEMO", "FITEMG", "FITEMV"}));
    EXPECT_EQ(Body(full, 0), "FITEMA12.34");
    EXPECT_EQ(Body(full, 6), "FITEMOREF-1");
    EXPECT_EQ(Body(full, 7), "FITEMGPDP");
}

TEST(FiPAssembler, AmountBeyondTheCurrencyRangeIsRefusedBeforeSending)
{
    TFiPTalk talk;
    EXPECT_THROW(TFiPCommandAssembler::AppendItem(talk, 0, "", 1e300L, "x", {}, {}, "", 1, 0), platform::EInvalidOp);
    EXPECT_THROW(TFiPCommandAssembler::AppendPaymentItem(talk, "x", -1e20L), platform::EInvalidOp);
    // The amount has to be converted before anything is appended, so a refused item leaves no
    // partial group in the talk.
    EXPECT_EQ(talk.Count(), 0);
}

TEST(FiPAssembler, RequestTextsLoseControlBytesAndBackslashes)
{
    TFiPTalk talk;
    // Each offending byte becomes one space, so the carriage return and line feed leave two. A
    // backslash has to go because it separates fields inside a request, as in FSGPS.
    TFiPCommandAssembler::AppendText(talk, "a\\b\r\nc");
    TFiPCommandAssembler::AppendItem(talk, 0, "R\\1", 1.0L, "Pivo\\12°", {}, {}, "l\t", 1, 0);
    // The literal is split because a hex escape takes as many hex digits as follow; unsplit, the d
    // and e of "den" would become part of it.
    TFiPCommandAssembler::AppendDisplayLine(talk, 1, "Dobry\x1B" "den");
    TFiPCommandAssembler::AppendTextLocation(talk, "Stanok\\3");
    EXPECT_EQ(Body(talk, 0), "FTEXTa b  c");
    // Index 0 is the free text and the item fills 1 to 8, as it has a reference but no regulation.
    // Its name is therefore at 3, its unit at 5 and its reference at 7.
    EXPECT_EQ(Body(talk, 3), "FITEMTPivo 12°");
    EXPECT_EQ(Body(talk, 5), "FITEMUl ");
    EXPECT_EQ(Body(talk, 7), "FITEMOR 1");
    EXPECT_EQ(Body(talk, 10), "FDISPTDobry den");
    EXPECT_EQ(Body(talk, 11), "FSGPS3\\Stanok 3");
}

TEST(FiPAssembler, ParagonGpsAndAddress)
{
    TFiPTalk talk;
    TFiPCommandAssembler::AppendParagon(talk, 123, EncodeDayNumber(31, 1, 2024), 19 * 3600);
    // The two coordinates are sent in the reverse of the argument order. They are rounded to four
    // decimals and then written with six: 17.1077479 becomes 17.107700.
    TFiPCommandAssembler::AppendGpsLocation(talk, 48.1485976L, 17.1077479L);
    // The empty last argument still leaves its separator at the end, and the backslash in the
    // street turns into a space, so the field count stays fixed.
    TFiPCommandAssembler::AppendAddressLocation(talk, "Hlavna\\ulica", "12", "81101", "Bratislava", "");
    // Sends the bare word FXREPF. The number range report starts with the same word followed by a
    // number, so the field alone tells the two apart.
    TFiPCommandAssembler::AppendXReport(talk);
    EXPECT_EQ(Bodies(talk), (std::vector<std::string>{"FTEKASADOCNR123", "FTEKASADOCDT202401311900",
                                                      "FSGPS1\\17.107700\\48.148600",
                                                      "FSGPS2\\Hlavna ulica\\12\\81101\\Bratislava\\", "FXREPF"}));
}

TEST(FiPAssembler, DiscountAndPaymentItem)
{
    TFiPTalk talk;
    // A discount uses its own words for amount, text and tax index but shares FITEMH with items,
    // sending the letter that item type index 4 gives. Raw -5000 is -0.50.
    TFiPCommandAssembler::AppendDiscount(talk, "Zlava", Currency::fromRaw(-5000), 2);
    TFiPCommandAssembler::AppendPaymentItem(talk, "FA 1", 150.0L);
    EXPECT_EQ(Bodies(talk), (std::vector<std::string>{"FIDISA-0.50", "FIDISTZlava", "FITEMHZ", "FIDISV2",
                                                      "FITEMA150.00", "FITEMTFA 1", "FITEMV5"}));
}

TEST(FiPAssembler, PaymentGroupsStandInTheOrderOfTheCalls)
{
    TFiPTalk talk;
    TFiPCommandAssembler::AppendTotal(talk, Currency::fromInt(100));
    auto* close = TFiPCommandAssembler::AppendClose(talk, {});
    // The close command serves as the anchor, and its index is looked up again for each insertion
    // because a group of three pushes it back: 1, then 4, then 7. Inserting in front of it keeps
    // the groups in call order.
    TFiPCommandAssembler::InsertPaymentGroup(talk, talk.IndexOf(close), "Karta", Currency::fromInt(30), 2);
    TFiPCommandAssembler::InsertPaymentGroup(talk, talk.IndexOf(close), "", Currency::fromInt(70), 1);
    TFiPCommandAssembler::InsertPaymentEnd(talk, talk.IndexOf(close));
    EXPECT_EQ(Bodies(talk), (std::vector<std::string>{"FTOTA100.00", "FPAYRKarta", "FPAYI2", "FPAYA30.00", "FPAYR",
                                                      "FPAYI1", "FPAYA70.00", "FPAYE", "FTCLOSE"}));
    TFiPTalk fixed;
    // With a constant index the later group lands in front of the earlier one, so B takes 0 to 2
    // and A moves to 3 to 5.
    TFiPCommandAssembler::InsertPaymentGroup(fixed, 0, "A", {}, 1);
    TFiPCommandAssembler::InsertPaymentGroup(fixed, 0, "B", {}, 2);
    EXPECT_EQ(Body(fixed, 0), "FPAYRB");
    EXPECT_EQ(Body(fixed, 3), "FPAYRA");
}

TEST(FiPAssembler, RangeReports)
{
    TFiPTalk talk;
    // Each range report is a pair of commands, the lower bound ending in F and the upper in T.
    // Dates add a D before that letter and are written as year, month, day.
    TFiPCommandAssembler::AppendNumberRangeReport(talk, 3, 12);
    TFiPCommandAssembler::AppendDateRangeReport(talk, EncodeDayNumber(1, 1, 2024), EncodeDayNumber(31, 1, 2024));
    EXPECT_EQ(Bodies(talk), (std::vector<std::string>{"FXREPF3", "FXREPT12", "FXREPDF20240101", "FXREPDT20240131"}));
}

}  // namespace
