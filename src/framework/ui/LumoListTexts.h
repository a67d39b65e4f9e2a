#pragma once
// Captions of configuration objects and codes in the dialogs' list boxes and
// combo boxes. Each kind of entry has the same four operations: its caption,
// a fill that clears a text list and adds the captions with the entry's
// object or code, an At that maps a chosen index back (nothing, or code 0,
// outside the list) and an IndexOf that finds the entry of an object or code
// (-1 when there is none).
#include <string>

#include "framework/LumoHwTypes.h"

class TLumoCaller;
class TLumoCallers;
class TLumoHwInstance;
class TLumoHwInstances;
class TLumoSupportedHw;
class TLumoSupportedHws;
class TLumoVisualStyle;
class TLumoVisualStyles;

// "aktivní" or "neaktivní".
std::string ActiveText(bool active);

// --- supported types: "%s (%s)" of the display name and the maker ---
std::string SupportedHwCaption(const TLumoSupportedHw* driver);
// Every driver in list order; one of type 0 only when `all` is set.
void FillSupportedHws(const TLumoSupportedHws& drivers, TLumoTextList& list, bool all);
TLumoSupportedHw* ListSupportedHwAt(int index, const TLumoTextList& list);
int ListIndexOfHwType(TLumoHwType type, const TLumoTextList& list);

// --- hardware instances: "%s (%s)" of the id and the type's display name ---
std::string HwInstanceCaption(const TLumoHwInstance* instance);
// The active instances in list order.
void FillHwInstances(const TLumoHwInstances& instances, TLumoTextList& list);
// As above, and `keep` at its place in the list when it is inactive, with a
// caption that says so: a caller that an inactive device serves still shows
// that device instead of being moved to another one.
void FillHwInstances(const TLumoHwInstances& instances, TLumoTextList& list, const TLumoHwInstance* keep);
TLumoHwInstance* ListHwInstanceAt(int index, const TLumoTextList& list);
// First entry whose instance has exactly that id.
int ListIndexOfHwInstance(const std::string& id, const TLumoTextList& list);

// --- callers: "%s (%s, %s)" of the id, the active text and the instance id ---
std::string CallerCaption(const TLumoCaller* caller);
void FillCallers(const TLumoCallers& callers, TLumoTextList& list);
TLumoCaller* ListCallerAt(int index, const TLumoTextList& list);

// --- visual styles: the name, "žádný" for no style ---
std::string VisualStyleCaption(const TLumoVisualStyle* style);
// With `withNone` an entry "žádný" without object comes first.
void FillVisualStyles(const TLumoVisualStyles& styles, TLumoTextList& list, bool withNone);
TLumoVisualStyle* ListVisualStyleAt(int index, const TLumoTextList& list);
// The entry of the style with that name, else the entry without style, else -1.
int ListIndexOfVisualStyle(const std::string& name, const TLumoTextList& list);

// --- device code pages 0 to 4 ---
std::string CodePageCaption(int codePage);
void FillCodePages(TLumoTextList& list);
TLumoCodePage ListCodePageAt(int index, const TLumoTextList& list);
int ListIndexOfCodePage(int codePage, const TLumoTextList& list);

// --- communication modes of the machine 0 file, 1 TCP/IP ---
std::string CommModeCaption(int mode);
void FillCommModes(TLumoTextList& list);
TLumoCommunicationMode ListCommModeAt(int index, const TLumoTextList& list);
int ListIndexOfCommMode(int mode, const TLumoTextList& list);

// The print modes of item texts have their captions beside their names
// (ItemTextPrintModeCaption, FillItemTextPrintModes; At and IndexOf are
// ListCodeAt and ListIndexOfCode).

// --- kinds of the EFox VAT groups 0 to 4 ---
std::string VatGroupKindCaption(int kind);
void FillVatGroupKinds(TLumoTextList& list);
int ListVatGroupKindAt(int index, const TLumoTextList& list);
int ListIndexOfVatGroupKind(int kind, const TLumoTextList& list);

// --- kinds of the FPT88 VAT groups 0 to 2 ---
std::string FPT88VatGroupKindCaption(int kind);
void FillFPT88VatGroupKinds(TLumoTextList& list);
int ListFPT88VatGroupKindAt(int index, const TLumoTextList& list);
int ListIndexOfFPT88VatGroupKind(int kind, const TLumoTextList& list);

// --- serial ports of the device dialogs: "COM1" to "COM255", each holding its number ---
void FillSerialPorts(TLumoTextList& list);
// The entry of the code, else the first entry (-1 for an empty list): a
// stored value the list does not offer shows as the list's first choice.
int ListIndexOfCodeOrFirst(int code, const TLumoTextList& list);

// --- tenders of the model families ---
// FM4000, eFT4000, FPT88, PegasFM06 (name), Euro and EuroEk (symbol): the
// text alone, "%s (%s)" with "primární" for the primary tender (code 0).
std::string TenderCaption(const std::string& name, bool primary);
// EFox: "%d %s" of code and name, "%d %s (%s)" with "primární" for the primary code.
std::string EFoxTenderCaption(int code, const std::string& name, bool primary);
// FiskalPro: "%d: %s" of code and symbol ("---" for none), "%d: %s (%s)"
// with "primární" for code 1.
std::string FiskalProTenderCaption(int code, const std::string& symbol);

// Clears the list and adds, in order, each item of `items` (pointers or
// owning pointers) with `caption(item)`, at most `limit` of them when the
// limit is not negative. The families' tender fills are built on it.
template <class Items, class Caption>
void FillObjects(const Items& items, TLumoTextList& list, Caption caption, int limit = -1)
{
    list.clear();
    for (const auto& item : items) {
        if (limit >= 0 && static_cast<int>(list.size()) >= limit)
            break;
        const auto* object = &*item;
        list.push_back({caption(*object), 0, object});
    }
}

// The object of an entry filled with objects of class T; nothing outside the list.
template <class T>
T* ListObjectAt(int index, const TLumoTextList& list)
{
    if (index < 0 || index >= static_cast<int>(list.size()))
        return nullptr;
    return static_cast<T*>(const_cast<void*>(list[static_cast<std::size_t>(index)].object));
}
