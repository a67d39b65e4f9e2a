#pragma once
// Types shared by the message box, the message log and the progress windows.
#include <cstdint>
#include <string>
#include <vector>

enum TMessageType : std::uint8_t {
    mltError = 0,
    mltWarning = 1,
    mltInformation = 2,
    mltConfirmation = 3,
};

// Bit n stands for the message type n.
using TMessageTypeSet = std::uint8_t;
constexpr TMessageTypeSet MessageTypeBit(TMessageType t) { return TMessageTypeSet(1u << t); }

enum TLogFileFormat : std::uint8_t { lffText = 0, lffXML = 1, lffCSV = 2 };

enum TProgressType : std::uint8_t { tptNormal = 0, tptSmall = 1 };

enum TDialogButtonKind : std::uint8_t {
    dbkContinue = 0,
    dbkYes = 1,
    dbkNo = 2,
    dbkOK = 3,
    dbkCancel = 4,
    dbkAbort = 5,
    dbkRetry = 6,
    dbkIgnore = 7,
    dbkAll = 8,
    dbkClose = 9,
    dbkHelp = 10,
};
constexpr int DialogButtonKindCount = 11;
// DefaultKind value that picks the count-down button among the custom buttons.
constexpr std::uint8_t CustomButtonsKind = 255;

// Bit n stands for the kind n.
using TDialogButtonKinds = std::uint16_t;
constexpr TDialogButtonKinds KindBit(TDialogButtonKind k) { return TDialogButtonKinds(1u << k); }

// Answer classes reported with the pressed button: the numbers of the
// classic dialog results yes, no and cancel.
constexpr std::uint16_t AnswerAccept = 6;
constexpr std::uint16_t AnswerDecline = 7;
constexpr std::uint16_t AnswerCancel = 2;
constexpr std::uint16_t AnswerNone = 0;

struct TDialogButtonKindInfo {
    int CaptionId;          // string resource of the caption
    std::uint16_t ModalResult;
    std::uint16_t AnswerClass;
    bool Default;
    bool Cancel;
    bool Help;
};

// Indexed by TDialogButtonKind.
inline constexpr TDialogButtonKindInfo DialogButtonKinds[DialogButtonKindCount] = {
    {65177, 11, AnswerAccept, true, false, false},   // Continue
    {65199, 6, AnswerAccept, true, false, false},    // Yes
    {65168, 7, AnswerDecline, false, true, false},   // No
    {65169, 1, AnswerAccept, true, false, false},    // OK
    {65170, 2, AnswerCancel, false, true, false},    // Cancel
    {65171, 3, AnswerCancel, false, false, false},   // Abort
    {65172, 4, AnswerAccept, true, false, false},    // Retry
    {65173, 5, AnswerDecline, false, false, false},  // Ignore
    {65174, 8, AnswerAccept, false, false, false},   // All
    {65175, 9, AnswerDecline, false, true, false},   // Close
    {65176, 0, AnswerNone, false, false, true},      // Help
};

struct TMessageDlgButton {
    std::string Caption;
    std::string Description;
    std::uint16_t ModalResult = 0;
    std::uint16_t AnswerClass = 0;
    bool Default = false;
    bool Cancel = false;
    bool Help = false;
};

struct TDialogRec {
    bool ShowDialog = false;
    TDialogButtonKinds Buttons = 0;
    std::vector<TMessageDlgButton> CustomButtons;
    std::vector<TMessageDlgButton> TaskButtons;
    std::int32_t HelpContext = 0;
    std::int32_t CountDown = 0;
    std::uint8_t DefaultKind = 0;
    std::int32_t DefaultIndex = 0;
    std::string Caption;
    std::string IconName;
};

// Settings of the dialogs, kept per user.
inline constexpr const char* MessageDialogSetupKey = "Software\\TREVAN SOFTWARE\\MessageDialogSetup";
inline constexpr const char* ProgressDialogSetupKey = "Software\\TREVAN SOFTWARE\\ProgressDialogSetup";
inline constexpr const char* LogViewSetupKey = "Software\\TREVAN SOFTWARE\\LogView\\";
