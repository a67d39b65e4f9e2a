/*
 * Turns configuration objects and codes into list entries and maps a chosen row back to them. A
 * fill clears the list and adds entries that carry either a plain pointer to the object or a code;
 * the At functions read that pointer or code, and the IndexOf functions search for it. Object
 * entries own nothing, so the filled collection must outlive the list's use, and a list must be
 * read back as the class it was filled with. Code captions come from small tables with a fallback
 * text for codes without a row.
 */
#include "framework/ui/LumoListTexts.h"

#include <array>

#include "framework/LumoCaller.h"
#include "framework/LumoHwInstance.h"
#include "framework/LumoSupportedHw.h"
#include "framework/LumoVisualStyle.h"
#include "framework/ui/LumoUiTexts.h"

namespace {

using namespace LumoUiTextId;

// A code and the resource id of its caption.
struct TCodeCaption {
    int code;
    int textId;
};

// Caption of `code` in the table, the caption of `otherId` for any other code.
template <std::size_t N>
std::string CaptionOf(const std::array<TCodeCaption, N>& table, int code, int otherId)
{
    for (const TCodeCaption& row : table)
        if (row.code == code)
            return LumoUiText(row.textId);
    return LumoUiText(otherId);
}

// Both ends are included, and codes without a caption row still get an entry with the fallback
// text. With 0 to 4 and VatGroupKindCaption the list has five entries, and the one for code 3
// reads VatGroupUnused.
void FillCodes(TLumoTextList& list, int first, int last, std::string (*caption)(int))
{
    list.clear();
    for (int code = first; code <= last; ++code)
        list.push_back({caption(code), code, nullptr});
}

// LumoCodePage::None has no row here on purpose of the lookup: it takes the fallback CodePageNone,
// as does any unknown code.
constexpr std::array<TCodeCaption, 4> CodePageCaptions = {{
    {LumoCodePage::MJK, CodePageMJK},
    {LumoCodePage::CP852, CodePage852},
    {LumoCodePage::CP1250, CodePage1250},
    {LumoCodePage::UTF8, CodePageUtf8},
}};

// File mode is the fallback caption, so an unknown mode also reads as file.
constexpr std::array<TCodeCaption, 1> CommModeCaptions = {{{LumoCommMode::TCPIP, CommModeTcpIp}}};

constexpr std::array<TCodeCaption, 4> VatGroupKindCaptions = {{
    {0, VatGroupNormal},
    {1, VatGroupUntaxed},
    {2, VatGroupReturnable},
    {4, VatGroupInvoicePayment},
}};

// Kind 2 has no row here and shows as unused, while the table above gives the same number the
// returnable caption.
constexpr std::array<TCodeCaption, 2> FPT88VatGroupKindCaptions = {{
    {0, FPT88VatGroupNormal},
    {1, FPT88VatGroupUntaxed},
}};

template <class T>
const T* ObjectAt(int index, const TLumoTextList& list)
{
    // The entry stores an untyped pointer and the cast is unchecked, so T must be the class the
    // list was filled with.
    return ListObjectAt<const T>(index, list);
}

std::string WithPrimary(const std::string& text, bool primary)
{
    return primary ? text + " (" + LumoUiText(Primary) + ")" : text;
}

}  // namespace

std::string ActiveText(bool active) { return LumoUiText(active ? Active : Inactive); }

// --- supported types ---

std::string SupportedHwCaption(const TLumoSupportedHw* driver)
{
    if (!driver)
        return {};
    return driver->GetTypeName() + " (" + driver->GetManufacturer() + ")";
}

void FillSupportedHws(const TLumoSupportedHws& drivers, TLumoTextList& list, bool all)
{
    list.clear();
    // Skipping a driver shifts the rows after it, so a row is not an index into the drivers;
    // ListSupportedHwAt gives the driver of a row.
    for (const auto& driver : drivers)
        if (all || driver->GetHwType() != LumoHw::Unknown)
            list.push_back({SupportedHwCaption(driver.get()), 0, driver.get()});
}

TLumoSupportedHw* ListSupportedHwAt(int index, const TLumoTextList& list)
{
    return ListObjectAt<TLumoSupportedHw>(index, list);
}

int ListIndexOfHwType(TLumoHwType type, const TLumoTextList& list)
{
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        const TLumoSupportedHw* driver = ObjectAt<TLumoSupportedHw>(i, list);
        // Entries without an object are passed over, and the first driver of the type wins.
        if (driver && driver->GetHwType() == type)
            return i;
    }
    return -1;
}

// --- hardware instances ---

std::string HwInstanceCaption(const TLumoHwInstance* instance)
{
    if (!instance)
        return {};
    return instance->id() + " (" + std::string(HwTypeInfo(instance->GetHwType()).displayName) + ")";
}

void FillHwInstances(const TLumoHwInstances& instances, TLumoTextList& list)
{
    // With no instance to keep, the second branch of the other overload never matches and inactive
    // instances are left out.
    FillHwInstances(instances, list, nullptr);
}

void FillHwInstances(const TLumoHwInstances& instances, TLumoTextList& list, const TLumoHwInstance* keep)
{
    list.clear();
    for (const auto& instance : instances) {
        // An active instance is listed here even when it is the one to keep, so it appears once
        // and with the plain caption.
        if (instance->active()) {
            // Inactive instances take no row, so rows and positions in the collection can differ.
            list.push_back({HwInstanceCaption(instance.get()), 0, instance.get()});
        } else if (instance.get() == keep) {
            const std::string caption = instance->id() + " (" +
                                        std::string(HwTypeInfo(instance->GetHwType()).displayName) + ", " +
                                        ActiveText(false) + ")";
            list.push_back({caption, 0, instance.get()});
        }
    }
}

TLumoHwInstance* ListHwInstanceAt(int index, const TLumoTextList& list)
{
    return ListObjectAt<TLumoHwInstance>(index, list);
}

int ListIndexOfHwInstance(const std::string& id, const TLumoTextList& list)
{
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        const TLumoHwInstance* instance = ObjectAt<TLumoHwInstance>(i, list);
        if (instance && instance->id() == id)
            return i;
    }
    return -1;
}

// --- callers ---

std::string CallerCaption(const TLumoCaller* caller)
{
    if (!caller)
        return {};
    return caller->id() + " (" + ActiveText(caller->active()) + ", " + caller->hwInstance() + ")";
}

void FillCallers(const TLumoCallers& callers, TLumoTextList& list)
{
    list.clear();
    for (const auto& caller : callers)
        list.push_back({CallerCaption(caller.get()), 0, caller.get()});
}

TLumoCaller* ListCallerAt(int index, const TLumoTextList& list) { return ListObjectAt<TLumoCaller>(index, list); }

// --- visual styles ---

std::string VisualStyleCaption(const TLumoVisualStyle* style)
{
    return style ? style->name() : LumoUiText(NoStyle);
}

void FillVisualStyles(const TLumoVisualStyles& styles, TLumoTextList& list, bool withNone)
{
    list.clear();
    // The entry without an object takes row 0 and moves the styles down by one, so the first style
    // is at row 1.
    if (withNone)
        list.push_back({VisualStyleCaption(nullptr), 0, nullptr});
    for (const auto& style : styles)
        list.push_back({VisualStyleCaption(style.get()), 0, style.get()});
}

TLumoVisualStyle* ListVisualStyleAt(int index, const TLumoTextList& list)
{
    return ListObjectAt<TLumoVisualStyle>(index, list);
}

int ListIndexOfVisualStyle(const std::string& name, const TLumoTextList& list)
{
    // Remembers the first entry without a style while the search for the name goes on. In a list
    // of no style, A, B the name B gives 2 and an unknown name gives 0; without the leading entry
    // the unknown name gives -1.
    int none = -1;
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        const TLumoVisualStyle* style = ObjectAt<TLumoVisualStyle>(i, list);
        if (style && style->name() == name)
            return i;
        if (!style && none < 0)
            none = i;
    }
    return none;
}

// --- code pages ---

std::string CodePageCaption(int codePage) { return CaptionOf(CodePageCaptions, codePage, CodePageNone); }

void FillCodePages(TLumoTextList& list) { FillCodes(list, LumoCodePage::None, LumoCodePage::UTF8, CodePageCaption); }

TLumoCodePage ListCodePageAt(int index, const TLumoTextList& list)
{
    // An index outside the list yields code 0, so a missing selection reads the same as the first
    // code page, None.
    return static_cast<TLumoCodePage>(ListCodeAt(index, list));
}

int ListIndexOfCodePage(int codePage, const TLumoTextList& list) { return ListIndexOfCode(codePage, list); }

// --- communication modes ---

std::string CommModeCaption(int mode) { return CaptionOf(CommModeCaptions, mode, CommModeFile); }

void FillCommModes(TLumoTextList& list) { FillCodes(list, LumoCommMode::File, LumoCommMode::TCPIP, CommModeCaption); }

TLumoCommunicationMode ListCommModeAt(int index, const TLumoTextList& list)
{
    // Here too a missing selection yields code 0, which is file mode.
    return static_cast<TLumoCommunicationMode>(ListCodeAt(index, list));
}

int ListIndexOfCommMode(int mode, const TLumoTextList& list) { return ListIndexOfCode(mode, list); }

// --- VAT group kinds ---

std::string VatGroupKindCaption(int kind) { return CaptionOf(VatGroupKindCaptions, kind, VatGroupUnused); }

void FillVatGroupKinds(TLumoTextList& list) { FillCodes(list, 0, 4, VatGroupKindCaption); }

int ListVatGroupKindAt(int index, const TLumoTextList& list) { return ListCodeAt(index, list); }

int ListIndexOfVatGroupKind(int kind, const TLumoTextList& list) { return ListIndexOfCode(kind, list); }

std::string FPT88VatGroupKindCaption(int kind)
{
    return CaptionOf(FPT88VatGroupKindCaptions, kind, FPT88VatGroupUnused);
}

void FillFPT88VatGroupKinds(TLumoTextList& list) { FillCodes(list, 0, 2, FPT88VatGroupKindCaption); }

int ListFPT88VatGroupKindAt(int index, const TLumoTextList& list) { return ListCodeAt(index, list); }

int ListIndexOfFPT88VatGroupKind(int kind, const TLumoTextList& list) { return ListIndexOfCode(kind, list); }

// --- serial ports ---

void FillSerialPorts(TLumoTextList& list)
{
    list.clear();
    // Port n sits at row n - 1: COM1 at row 0, COM255 at row 254.
    for (int port = 1; port <= 255; ++port)
        list.push_back({"COM" + std::to_string(port), port, nullptr});
}

int ListIndexOfCodeOrFirst(int code, const TLumoTextList& list)
{
    const int index = ListIndexOfCode(code, list);
    // For a filled port list a stored port 300 gives index 0 and shows COM1, while port 3 gives
    // index 2.
    return index >= 0 ? index : (list.empty() ? -1 : 0);
}

// --- tenders ---

std::string TenderCaption(const std::string& name, bool primary) { return WithPrimary(name, primary); }

std::string EFoxTenderCaption(int code, const std::string& name, bool primary)
{
    // The caller decides which code is primary; code 5, name Karta and primary set give "5 Karta
    // (primární)".
    return WithPrimary(std::to_string(code) + " " + name, primary);
}

std::string FiskalProTenderCaption(int code, const std::string& symbol)
{
    // Code 1 is fixed as the primary one. Code 1 without a symbol gives "1: --- (primární)", code
    // 2 with EUR gives "2: EUR".
    return WithPrimary(std::to_string(code) + ": " + (symbol.empty() ? std::string("---") : symbol), code == 1);
}
