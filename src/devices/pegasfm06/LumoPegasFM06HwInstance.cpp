/*
 * Keeps the settings of one PegasFM06 device and exchanges commands with PegasServer through files
 * in an input and an output folder. Settings pass through one table, Rows(), for both loading and
 * saving, and CompleteTenders() then fills the gaps in the tender list. For a request,
 * WriteCommand() places a script and a pointer file, WaitForResult() polls for the result, and the
 * files are removed afterwards. The script's path returned by WriteCommand() is the key of an
 * exchange: the pointer, busy and result names are all derived from it. A request that was taken
 * but not answered is held by name, and TakeLateResults() looks for its result before the next
 * command goes out.
 */
#include "devices/pegasfm06/LumoPegasFM06HwInstance.h"

#include "deviceedge/CfgXml.h"
#include "platform/SpecialFolders.h"
#include "devices/common/ConnectionText.h"
#include "devices/common/DeviceNames.h"
#include "deviceedge/FileExchange.h"
#include "deviceedge/Outgoing.h"
#include "devices/common/SettingRows.h"
#include "devices/pegasfm06/LumoPegasFM06SupportedHw.h"
#include "devices/pegasfm06/LumoPegasFM06Utils.h"
#include "devices/pegasfm06/POSSPegasFM06Request.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoCfg.h"
#include "framework/POSOResponse.h"
#include "library/POSAGlProcs.h"
#include "platform/Clock.h"


#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>


namespace {

using devcfg::IfChild;
using devcfg::TextToInt;
using U = TLumoPegasFM06Utils;

// The name with its last extension (from the last dot) replaced.
std::string ChangeExtension(const std::string& name, const std::string& extension)
{
    const auto dot = name.find_last_of('.');
    const auto slash = name.find_last_of("\\/");
    // A dot that belongs to a folder is no extension: in "a.b/cmd" the dot at 1 lies before the
    // slash at 3, so ".pri" is appended and gives "a.b/cmd.pri".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return name + extension;
    return name.substr(0, dot) + extension;
}

std::string NameOnly(const std::string& path)
{
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ToBool(const std::string& text)
{
    return IntToBool(TextToInt(text));
}

// Equality counts too, so a file of exactly the named version still gets that upgrade step.
bool Older(const TVersionCtrl& fileVersion, const char* version)
{
    return CompareVersion(fileVersion, version) <= 0;
}

}  // namespace

TLumoPegasFM06HwInstance::TLumoPegasFM06HwInstance(TLumoCfg* owner) : TLumoHwInstance(owner) {}

// The two PegasServer folder names are not touched here, so resetting an instance keeps them.
void TLumoPegasFM06HwInstance::SetDefaults()
{
    deviceNo = 1;
    SetDisplayLinesCount(2);
    SetDisplayLineCharsCount(20);
    vatSetup.ClearRates();
    // Indexed by level minus one, so the array needs at least LevelCount entries. Levels 1 to 3
    // start active, the third with a zero rate, which lets GetVatLevelForRate() find a level for
    // zero; the later levels are inactive and never match.
    const std::int64_t rates[] = {200000, 100000, 0, 0, 0};
    for (int i = 1; i <= TLumoPegasFM06VatSetup::LevelCount; ++i) {
        vatSetup.Level(i).rate = Currency::fromRaw(rates[i - 1]);
        vatSetup.Level(i).flag = i <= 3 ? PegasFM06VatFlag::Active : PegasFM06VatFlag::Inactive;
    }
    responseWaitTime = pegasfm06::DefaultWaitMs;
    checkReadyWaitTime = pegasfm06::DefaultWaitMs;
    // The list is emptied first because CompleteTenders() adds only ids that are missing and would
    // otherwise keep the edited tenders.
    paymentsSetup.Clear();
    CompleteTenders();
    itemTotalRound.minimal = Currency::fromRaw(100);
    itemTotalRound.upBorder = 0.005L;
    itemTotalRound.upBorderIncl = true;
    nonFiscalLineLength = 40;
    zxReportSubType = 0;
    displayType = 0;
    grafickaHlavickaType = 0;
    grafickaPatickaType = 0;
    paymentItemPrefix = "ÚHRADA FA";
    saleTrainingModeActive = false;
    defaultDrawer = 0;
    autoDrawerOpening = false;
    SetCodePage(LumoCodePage::CP1250);
    SetDspCodePage(LumoCodePage::CP1250);
    notePrintMode = 0;
    itemNotePrintMode = 0;
}

// The steps are cumulative and run from the oldest to the newest: a file of version 1.22 passes
// all of them, one of 1.85 only the last two. A new step belongs at the end, so that it has the
// last word over earlier ones.
void TLumoPegasFM06HwInstance::UpgradeConfig(const TVersionCtrl& fileVersion)
{
    TLumoHwInstance::UpgradeConfig(fileVersion);
    if (Older(fileVersion, "1.22"))
        nonFiscalLineLength = 40;
    if (Older(fileVersion, "1.50")) {
        SetDisplayLinesCount(2);
        SetDisplayLineCharsCount(20);
    }
    if (Older(fileVersion, "1.84")) {
        defaultDrawer = 0;
        autoDrawerOpening = false;
        grafickaHlavickaType = 0;
        grafickaPatickaType = 0;
    }
    if (Older(fileVersion, "1.85")) {
        grafickaHlavickaType = 0;
        grafickaPatickaType = 0;
    }
    if (Older(fileVersion, "1.91.321.0")) {
        // Upgraded files get mode 1 for both notes, while SetDefaults() gives new instances 0.
        notePrintMode = 1;
        itemNotePrintMode = 1;
    }
}

// Every element of the model, in the order the configuration keeps them.
devcfg::TSettingRows TLumoPegasFM06HwInstance::Rows()
{
    using namespace devcfg;
    // An option kept as its table index and stored as the table's value.
    const auto option = [this](const std::string& name, std::uint8_t& index, bool (*find)(int, int&), int (*value)(int)) {
        return ChoiceRow<std::uint8_t>(
            name, index, storedChoices(),
            [find](const std::string& v) {
                // Starts at index 0, which is the result for a stored value that find does not
                // recognise and leaves the index alone.
                int found = 0;
                find(TextToInt(v), found);
                return static_cast<std::uint8_t>(found);
            },
            [value](std::uint8_t item) { return std::to_string(value(item)); });
    };
    // Booleans count only their low byte.
    const auto flag = [](const std::string& name, bool& value) {
        return TextRow(
            name, [&value](const std::string& v) { value = ToBool(v); },
            [&value] { return std::to_string(BoolToInt(value)); });
    };
    // The rows hold references to the fields of this instance, so the table must not outlive it;
    // LoadFromXml() and SaveToXml() each build a fresh one. A new setting needs a row here, a
    // start value in SetDefaults() and a line in AssignModel(), or it is lost on saving or on
    // copying.
    return {
        IntRow("deviceNo", deviceNo),
        TextRow("PegasServerInputFileDir", PegasServerInputFileDir),
        TextRow("PegasServerOutputFileDir", PegasServerOutputFileDir),
        IntRow("responseWaitTime", responseWaitTime),
        IntRow("checkReadyWaitTime", checkReadyWaitTime),
        ElementRow(
            "vatSetup", [this](const platform::XmlNode& element) { LoadVatSetup(element); },
            [this](platform::XmlNode element) { SaveVatSetup(element); }),
        ElementRow(
            "paymentsSetup",
            [this](const platform::XmlNode& element) {
                paymentsSetup.LoadFromXml(element, &TLumoPegasFM06PaymentsSetup::ByteCode, TTenderLayout::symbolList);
            },
            [this](platform::XmlNode element) { paymentsSetup.SaveToXml(element, TTenderLayout::symbolList); }),
        ElementRow(
            "itemTotalRound",
            [this](const platform::XmlNode& element) {
                auto& r = itemTotalRound;
                IfChild(element, "minimal", [&](const std::string& v) { r.minimal = StrDotToCurr(v); });
                IfChild(element, "upBorder", [&](const std::string& v) { r.upBorder = StrDotToFloat(v); });
                IfChild(element, "upBorderIncl", [&](const std::string& v) { r.upBorderIncl = ToBool(v); });
            },
            [this](platform::XmlNode element) {
                element.appendElement("minimal", CurrToStrDot(itemTotalRound.minimal));
                element.appendElement("upBorder", FloatToStrDot(itemTotalRound.upBorder));
                element.appendElement("upBorderIncl", std::to_string(BoolToInt(itemTotalRound.upBorderIncl)));
            }),
        IntRow("nonFiscalLineLength", nonFiscalLineLength),
        PrintModeRow("notePrintMode", notePrintMode, storedChoices()),
        PrintModeRow("itemNotePrintMode", itemNotePrintMode, storedChoices()),
        option("zxReportSubType", zxReportSubType, U::FindZXReportSubType, U::GetZXReportSubTypeValue),
        option("displayType", displayType, U::FindDisplayType, U::GetDisplayTypeValue),
        option("grafickaHlavickaType", grafickaHlavickaType, U::FindGraphicType, U::GetGraphicTypeValue),
        option("grafickaPatickaType", grafickaPatickaType, U::FindGraphicType, U::GetGraphicTypeValue),
        TextRow("paymentItemPrefix", paymentItemPrefix),
        flag("saleTrainingModeActive", saleTrainingModeActive),
        ChoiceRow<std::uint8_t>(
            "defaultDrawer", defaultDrawer, storedChoices(),
            [](const std::string& v) { return static_cast<std::uint8_t>(U::FindDrawer(TextToInt(v))); },
            [](std::uint8_t drawer) { return std::to_string(U::DrawerValues[drawer == 1 ? 1 : 0]); }),
        flag("autoDrawerOpening", autoDrawerOpening),
    };
}

namespace {
// Names the stored choice of a level's flag, for example "vatSetup/level2/flag" for id 2. Loading
// and saving must build the same key, or the stored choice would not be found again.
std::string FlagKey(int id) { return "vatSetup/level" + std::to_string(id) + "/flag"; }
std::string FlagText(std::uint8_t flag)
{
    // Only Inactive picks the second table value; every other flag is written as the first.
    return std::to_string(U::VatFlagValues[flag == PegasFM06VatFlag::Inactive ? 1 : 0]);
}
}  // namespace

// Reads levels by their id and not by their position, so their order in the file does not matter
// and the last of two equal ids wins. A level without an id or a rate is skipped whole, its flag
// included.
void TLumoPegasFM06HwInstance::LoadVatSetup(const platform::XmlNode& element)
{
    for (const auto& level : element.children("level")) {
        if (!level.hasAttribute("id") || !level.hasAttribute("rate"))
            continue;
        // Only the low byte counts, then the range check guards the access to Level(): 0 and
        // anything above LevelCount are skipped.
        const int id = TextToInt(level.attribute("id")) & 0xFF;
        if (id < 1 || id > TLumoPegasFM06VatSetup::LevelCount)
            continue;
        auto& target = vatSetup.Level(id);
        // Without a flag attribute the level keeps the flag it had and only its rate is read.
        if (level.hasAttribute("flag")) {
            const std::string text = level.attribute("flag");
            const auto flag = static_cast<std::uint8_t>(U::FindVatFlag(TextToInt(text)));
            target.flag = storedChoices().Read(FlagKey(id), text, flag, FlagText(flag));
        }
        target.rate = StrDotToCurr(level.attribute("rate"));
    }
}

void TLumoPegasFM06HwInstance::SaveVatSetup(platform::XmlNode element) const
{
    // Writes all levels, inactive ones too, so that their rates survive a save and load.
    for (int i = 1; i <= TLumoPegasFM06VatSetup::LevelCount; ++i) {
        const auto& level = vatSetup.Level(i);
        auto child = element.appendElement("level");
        child.setAttribute("id", std::to_string(level.id));
        child.setAttribute("flag", storedChoices().Write(FlagKey(i), level.flag, FlagText(level.flag)));
        child.setAttribute("rate", CurrToStrDot(level.rate));
    }
}

// Rates and tenders are cleared even when the node is null, so nothing of an earlier configuration
// stays behind. The tender list can then be incomplete until AfterLoad() runs CompleteTenders().
void TLumoPegasFM06HwInstance::LoadFromXml(const platform::XmlNode& instance)
{
    vatSetup.ClearRates();
    paymentsSetup.Clear();
    if (!instance.isNull())
        devcfg::LoadSettings(instance, Rows());
}

void TLumoPegasFM06HwInstance::SaveToXml(platform::XmlDocument&, platform::XmlNode& instance) const
{
    // Rows() is not const because its rows can also write the fields. The cast lets this const
    // method use the same table as loading does.
    if (!instance.isNull())
        devcfg::SaveSettings(instance, const_cast<TLumoPegasFM06HwInstance*>(this)->Rows());
}

bool TLumoPegasFM06HwInstance::IsConfigured() const
{
    // CompleteTenders() adds tender 0 when it is missing, so after a load it is the two folders
    // that decide.
    return paymentsSetup.FindById(0) && devcommon::FoldersExist({InputDir(), OutputDir()});
}

std::string TLumoPegasFM06HwInstance::NotConfiguredText() const
{
    return ExchangeProblem();
}

// An empty result means the folder cannot be used, either because the field is empty or because it
// holds a Windows name. Callers test for that before they build a path from it.
std::string TLumoPegasFM06HwInstance::InputDir() const
{
    return devcommon::UsedName(*this, PegasServerInputFileDir);
}

std::string TLumoPegasFM06HwInstance::OutputDir() const
{
    return devcommon::UsedName(*this, PegasServerOutputFileDir);
}

void TLumoPegasFM06HwInstance::AfterLoad()
{
    TLumoHwInstance::AfterLoad();
    CompleteTenders();
}

// Makes the list hold each id from 0 to MaxTenderId. Tenders already present stay as they are, so
// user edits survive a load; a missing id gets its default name.
void TLumoPegasFM06HwInstance::CompleteTenders()
{
    struct TDefault {
        const char* symbol;
        std::vector<std::string> posaSymbols;
    };
    const TDefault named[] = {{"Hotovost", {"EUR", "Eur", "HOTOVOST"}},
                              {"Karta", {"POHLEDAVKA"}},
                              {"Šek", {"CENINA"}},
                              {"Str.lístek", {}},
                              {"Zahr. měna", {}}};
    for (int id = 0; id <= pegasfm06::MaxTenderId; ++id) {
        if (paymentsSetup.FindById(static_cast<std::uint8_t>(id)))
            continue;
        const auto code = static_cast<std::uint8_t>(id);
        // The bound must match the number of entries in named; ids from 5 on get the general name
        // with the device's code text.
        if (id < 5)
            paymentsSetup.Add(std::make_unique<TLumoPegasFM06PaymentsSetupItem>(code, named[id].symbol, named[id].posaSymbols));
        else
            paymentsSetup.Add(std::make_unique<TLumoPegasFM06PaymentsSetupItem>(
                code, "Platidlo " + TLumoPegasFM06SupportedHw::DeviceCodeText(id)));
    }
    // Runs backwards because Delete() moves the later items down; going forwards would skip the
    // item after each deleted one.
    for (int i = paymentsSetup.Count() - 1; i >= 0; --i)
        if (paymentsSetup.Items(i).Code > pegasfm06::MaxTenderId)
            paymentsSetup.Delete(i);
    // Sorted by the number the device shows and not by id. The code text must begin with a number,
    // as std::stoi throws otherwise.
    paymentsSetup.SortByDeviceNumber([](int id) { return std::stoi(TLumoPegasFM06SupportedHw::DeviceCodeText(id)); });
}

// Copies the settings field by field. Level ids are not copied, since both sides number their
// levels alike, and tenders go through AssignCopies(). The display size and the code pages are not
// part of this copy.
void TLumoPegasFM06HwInstance::AssignModel(const TLumoPegasFM06HwInstance& source)
{
    deviceNo = source.deviceNo;
    PegasServerInputFileDir = source.PegasServerInputFileDir;
    PegasServerOutputFileDir = source.PegasServerOutputFileDir;
    responseWaitTime = source.responseWaitTime;
    checkReadyWaitTime = source.checkReadyWaitTime;
    for (int i = 1; i <= TLumoPegasFM06VatSetup::LevelCount; ++i) {
        vatSetup.Level(i).rate = source.vatSetup.Level(i).rate;
        vatSetup.Level(i).flag = source.vatSetup.Level(i).flag;
    }
    paymentsSetup.AssignCopies(source.paymentsSetup);
    itemTotalRound = source.itemTotalRound;
    nonFiscalLineLength = source.nonFiscalLineLength;
    zxReportSubType = source.zxReportSubType;
    displayType = source.displayType;
    grafickaHlavickaType = source.grafickaHlavickaType;
    grafickaPatickaType = source.grafickaPatickaType;
    paymentItemPrefix = source.paymentItemPrefix;
    saleTrainingModeActive = source.saleTrainingModeActive;
    defaultDrawer = source.defaultDrawer;
    autoDrawerOpening = source.autoDrawerOpening;
    notePrintMode = source.notePrintMode;
    itemNotePrintMode = source.itemNotePrintMode;
}

// The first active level with exactly this rate wins, so of two active levels with the same rate
// the lower one is used. With no match vatLevel is left unchanged and only the false result tells.
// The item kind and the last amount play no part.
bool TLumoPegasFM06HwInstance::GetVatLevelForRate(TPOSOItemKind, std::uint8_t& vatLevel, Currency vatRate, Currency)
{
    for (int i = 1; i <= TLumoPegasFM06VatSetup::LevelCount; ++i) {
        const auto& level = vatSetup.Level(i);
        if (level.flag == PegasFM06VatFlag::Active && level.rate == vatRate) {
            vatLevel = level.id;
            return true;
        }
    }
    return false;
}

std::uint8_t TLumoPegasFM06HwInstance::GetPaymentIdForSymbol(const std::string& symbol)
{
    return paymentsSetup.IdForSymbol(symbol);
}

void TLumoPegasFM06HwInstance::GetPaymentName(std::uint8_t paymentId, std::string& name)
{
    const auto* tender = paymentsSetup.FindById(paymentId);
    // An unknown id clears the name, so the caller never keeps a stale one.
    name = tender ? tender->Name : std::string();
}

// Local time to the second in fixed-width digits, so that 07:08:09 ends the stamp as "070809". Two
// commands in the same second get the same stamp; the request id in the file name tells them
// apart.
std::string TLumoPegasFM06HwInstance::CommandStamp()
{
    const auto now = platform::Clock::localNow();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", now.year, now.month, now.day, now.hour, now.minute,
                  now.second);
    return stamp;
}

std::string TLumoPegasFM06HwInstance::PointerFileName(const TPOSSPegasFM06Request& request) const
{
    // For id 7 the name ends in "_7..pri". ChangeExtension() replaces only from the last dot, so
    // the script becomes "_7..cmd" and turning it back gives this same pointer name. The deletion
    // and take-back of the pointer rely on that.
    return platform::IncludeTrailingPathDelimiter(InputDir()) + "Lumo_" + CommandStamp() + "_" + request.id() + "..pri";
}

std::string TLumoPegasFM06HwInstance::CommandFileName(const std::string& pointerFileName)
{
    return ChangeExtension(pointerFileName, ".cmd");
}

std::string TLumoPegasFM06HwInstance::BusyFileName(const std::string& commandFileName)
{
    return ChangeExtension(commandFileName, ".pr$");
}

std::string TLumoPegasFM06HwInstance::ResultFileName(const std::string& commandFileName) const
{
    // The result keeps the script's whole name and adds to it: "_7..cmd" is answered by
    // "_7..cmd.result" in the output folder.
    return platform::IncludeTrailingPathDelimiter(OutputDir()) + NameOnly(commandFileName) + ".result";
}

// Returns the script's full path, from which the other methods derive the remaining names. When
// writing fails the exception goes on to the caller.
std::string TLumoPegasFM06HwInstance::WriteCommand(const TPOSSPegasFM06Request& request) const
{
    const std::string pointer = PointerFileName(request);
    const std::string command = CommandFileName(pointer);
    // PegasServer takes the pointer file, which names the script: the script
    // goes first, and the request goes out with the pointer. When either
    // cannot be written, PegasServer has nothing of it.
    devcommon::PlaceRequestFile(request.FileName(), command);
    try {
        devcommon::HandOverRequestText(pointer,
                                       "-d " + std::to_string(deviceNo) + " -b " + NameOnly(command) + "\r\n");
    } catch (...) {
        // The script is already in the input folder at this point; without its pointer it would
        // stay there for good.
        devcommon::RemoveProgramFile(command);
        throw;
    }
    return command;
}

// True once the result has the same size in two polls in a row with no busy file present. Sizes of
// 120, 340 and 340 succeed at the third poll. The monotonic clock keeps the wait independent of
// changes to the system time, and a wait of zero returns false without looking.
bool TLumoPegasFM06HwInstance::WaitForResult(const std::string& commandFileName) const
{
    const auto& clock = platform::Clock::current();
    const std::string busy = BusyFileName(commandFileName);
    const std::string result = ResultFileName(commandFileName);
    const std::int64_t start = clock.monotonicMs();
    const std::int64_t waitMs = devcfg::WaitMs(responseWaitTime);
    // No file has size -1, so the first sighting never counts as finished.
    std::int64_t lastSize = -1;
    while (waitMs > clock.monotonicMs() - start) {
        // A link in place of the result is no result.
        std::int64_t size = 0;
        if (devcommon::VendorFileSize(result, size) && !devcommon::FileExists(busy)) {
            // Read only once PegasServer stopped writing it.
            if (size == lastSize)
                return true;
            lastSize = size;
        } else {
            // A busy file or a missing result starts the comparison over, so sizes from before and
            // after the gap are not matched.
            lastSize = -1;
        }
        clock.sleepMs(pegasfm06::FilePollMs);
    }
    return false;
}

// The pointer goes first, so that it does not name a script that is already gone.
void TLumoPegasFM06HwInstance::DeleteCommandFiles(const std::string& commandFileName) const
{
    devcommon::RemoveProgramFile(ChangeExtension(commandFileName, ".pri"));
    devcommon::RemoveProgramFile(commandFileName);
}

void TLumoPegasFM06HwInstance::DeleteResultFile(const std::string& commandFileName) const
{
    devcommon::RemoveProgramFile(ResultFileName(commandFileName));
}

// Goes through the requests that were taken but not answered in time. One whose result is still
// missing or busy stays held for the next call; one that is answered is reported, its result
// deleted and its hold released.
void TLumoPegasFM06HwInstance::TakeLateResults() const
{
    const devcommon::THeldDocuments holds = devcommon::HeldDocumentsOf(*this);
    for (const devcommon::THeldDocument& held : holds.All()) {
        // A hold keeps only the script's name, so the path is put together again from the present
        // input folder.
        const std::string command = platform::IncludeTrailingPathDelimiter(InputDir()) + held.document;
        std::string bytes;
        // Not yet, or still being written.
        if (devcommon::FileExists(BusyFileName(command)) || !devcommon::ReadVendorFile(ResultFileName(command), bytes))
            continue;
        devcommon::SayLateAnswer(devcommon::TTextLanguage::Czech, "PegasServer", held, devcommon::AnswerLine(bytes));
        DeleteResultFile(command);
        holds.Release(held.document);
    }
}

// Null means there is no response to read: a foreign or empty request, an unusable folder, files
// that could not be written, no answer in time, a failed copy, or a caller that did not ask for a
// response.
std::unique_ptr<TPOSSResponse> TLumoPegasFM06HwInstance::Execute(TPOSSRequest& request, bool hwResponseNeeded)
{
    auto* own = dynamic_cast<TPOSSPegasFM06Request*>(&request);
    if (!own || own->IsEmpty())
        return nullptr;
    // A folder Lumo does not use (a Windows name): nothing goes out, and why is noted.
    if (InputDir().empty() || OutputDir().empty()) {
        devstack::NoteNotSent(ExchangeProblem());
        return nullptr;
    }
    // A script or pointer file that cannot be written: PegasServer has
    // nothing of the request and gives no answer. Why is noted for the
    // answer; the request may be sent again.
    TakeLateResults();
    std::string command;
    try {
        command = WriteCommand(*own);
    } catch (const devcommon::TRequestFileError& e) {
        devcommon::NoteNotHandedOver(e);
        return nullptr;
    }
    std::unique_ptr<TPOSSPegasFM06Response> response;
    try {
        // Waits even when no response is wanted, because the command files are deleted below and
        // PegasServer needs time to take them.
        const bool answered = WaitForResult(command);
        // Given up, but PegasServer took the pointer already: it had the
        // script, and the printer may have printed it. Its result may still
        // come, under the script's name.
        if (hwResponseNeeded && !answered) {
            if (devcommon::TakeBackRequestFile(ChangeExtension(command, ".pri"))) {
                devcommon::NoteNotTaken(devcommon::TTextLanguage::Czech, "PegasServer", NameOnly(command));
            } else {
                devcommon::NoteTakenUnanswered(devcommon::TTextLanguage::Czech, "PegasServer", NameOnly(command));
                // Held under the bare script name, the form from which TakeLateResults() rebuilds
                // the path.
                devcommon::HeldDocumentsOf(*this).Hold(NameOnly(command));
            }
        }
        if (hwResponseNeeded && answered) {
            response = std::make_unique<TPOSSPegasFM06Response>(own->tmpDir());
            response->SetId(own->id());
            response->SetCommands(own->commands);
            // A failed copy is no answer.
            const std::string copy = devcommon::CopyAnswerToTemp(ResultFileName(command), own->tmpDir());
            if (!copy.empty())
                response->SetAnswerFileName(copy);
            else
                response.reset();
        }
    } catch (...) {
        // Clean-up is the same as on the normal path, so an exception leaves no files of this
        // exchange behind.
        DeleteCommandFiles(command);
        DeleteResultFile(command);
        throw;
    }
    DeleteCommandFiles(command);
    DeleteResultFile(command);
    return response;
}

std::string TLumoPegasFM06HwInstance::ConnectionText() const
{
    // A field left empty, or naming a Windows folder, is the reason itself.
    const std::string input = InputDir();
    const std::string output = OutputDir();
    if (input.empty() || output.empty())
        return {};
    return "Složky PegasServeru: " + input + " (vstupní), " + output +
           " (výstupní), zařízení " + std::to_string(deviceNo);
}

// Gives the first obstacle found, or an empty text when there is none. Windows names are checked
// before the folders are looked up, because InputDir() and OutputDir() are empty for them and the
// missing-folder text would then name nothing.
std::string TLumoPegasFM06HwInstance::ExchangeProblem() const
{
    if (PegasServerInputFileDir.empty())
        return devcommon::EmptyFieldText("Vstupní adresář");
    if (PegasServerOutputFileDir.empty())
        return devcommon::EmptyFieldText("Výstupní adresář");
    const std::string windows = devcommon::WindowsNameText(
        *this, {{"PegasServerInputFileDir", PegasServerInputFileDir},
                {"PegasServerOutputFileDir", PegasServerOutputFileDir}});
    if (!windows.empty())
        return windows;
    for (const std::string& folder : {InputDir(), OutputDir()})
        if (!devcommon::FolderExists(folder))
            return devcommon::MissingFolderText(folder);
    return {};
}

// Sends a status script through the same file exchange as Execute() and is true only when the
// result reads as Ok. On failure identifyFailure_ holds the reason; it is empty after success.
bool TLumoPegasFM06HwInstance::Identify()
{
    // An empty folder field or a missing folder is said at once, not after the wait.
    identifyFailure_ = ExchangeProblem();
    if (!identifyFailure_.empty())
        return false;
    TakeLateResults();
    const std::string tmpDir = MachineTmpDir();
    TPOSSPegasFM06Request request(tmpDir);
    // The name must be set first, as the status script is written to it and WriteCommand() then
    // places that file.
    request.SetFileName(devcommon::NewTempFileName(tmpDir));
    request.SetCommands(1);
    TLumoPegasFM06SupportedHw::WriteStatusScript(request.FileName());
    std::string command;
    try {
        command = WriteCommand(request);
    } catch (const devcommon::TRequestFileError& e) {
        identifyFailure_ = devcommon::NotHandedOverText(e);
        return false;
    }
    bool ready = false;
    try {
        if (WaitForResult(command)) {
            // Read straight from the output folder, so this must come before the result file is
            // deleted.
            const auto result = TLumoPegasFM06SupportedHw::BuildGetInfoResult(ResultFileName(command), codePage());
            ready = result && result->result == TPOSOResult::Ok;
            if (!ready)
                identifyFailure_ = result && !result->deviceMessage.empty()
                                       ? "Tiskárna není připravena: " + result->deviceMessage
                                       : std::string("Tiskárna není připravena.");
        } else {
            // No answer in time ends as a failure text only; unlike in Execute(), the script is
            // not held for a late result.
            identifyFailure_ = devcommon::NoAnswerText("PegasServer", responseWaitTime) + " (běží PegasServer?).";
        }
    } catch (...) {
        DeleteCommandFiles(command);
        DeleteResultFile(command);
        throw;
    }
    DeleteCommandFiles(command);
    DeleteResultFile(command);
    return ready;
}
