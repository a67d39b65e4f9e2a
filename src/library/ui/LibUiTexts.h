#pragma once
// Texts of the dialog library, looked up by resource id so that a language
// module can replace them.
#include <QString>
#include <string>

// The text of string resource id; empty when there is none.
std::string LibUiText(int id);
QString LibUiQText(int id);

namespace LibUiTextId {
constexpr int InformationTitle = 65152;
constexpr int ConfirmationTitle = 65153;
constexpr int LogViewTruncated = 65154;
constexpr int Working = 65155;
constexpr int ErrorTree = 65178;
constexpr int WarningTree = 65179;
constexpr int InformationTree = 65180;
constexpr int ConfirmationTree = 65181;
constexpr int ErrorTitle = 65182;
constexpr int WarningTitle = 65183;
constexpr int Group = 65198;
}

// Fixed captions of the dialogs' own forms.
inline constexpr const char* MoreInformationCaption = "Další informace";
inline constexpr const char* ProgressCancelCaption = "Přerušit";
// A numeric field's number outside its range (lowest, highest).
inline constexpr const char* OutOfRangeText = "Zadejte číslo od %1 do %2.";
