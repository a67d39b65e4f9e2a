/*
 * Holds the installer's pages as constant tables and finds one by its id. Each template refers to
 * its control array through a span, so the arrays need static storage; the pointer handed out then
 * stays valid for the whole run.
 */
#include "installer/DialogTemplates.h"

#include <array>

namespace installer {
namespace {

using K = TControlKind;

constexpr const char* kTitle = "Inštalácia Ostrelan";
constexpr int kPageWidth = 350;
constexpr int kPageHeight = 206;

// The two trailing flags are Default, then Disabled: "false, true" disables the back button here,
// and a single "true" marks the default button. The buttons step by 54 units, 50 wide plus a gap
// of 4.
constexpr std::array<TDialogControl, 8> kGreeting = {{
    {-1, K::Bitmap, 0, 0, 300, 54, ""},
    {202, K::Icon, 28, 60, 20, 20, ""},
    {211, K::Text, 58, 60, 280, 20, "Víta Vás sprievodca inštaláciou Ostrelan."},
    {212, K::Text, 58, 80, 280, 30,
     "Tento sprievodca nainštaluje aplikáciu Ostrelan. Skôr, ako budete pokračovať, ukončite prosím spustené programy."},
    {213, K::Text, 58, 120, 280, 60, ""},
    {281, K::Button, 184, 184, 50, 16, "< Späť", false, true},
    {282, K::Button, 238, 184, 50, 16, "Ďalej >", true},
    {280, K::Button, 292, 184, 50, 16, "Zrušiť"},
}};

// The edit field ends at 28 + 280 = 308, exactly where the "..." button starts, so moving one
// means moving the other.
constexpr std::array<TDialogControl, 7> kFolder = {{
    {-1, K::Bitmap, 0, 0, 300, 54, ""},
    {283, K::Button, 238, 184, 50, 16, "Inštalovať", true},
    {280, K::Button, 292, 184, 50, 16, "Zrušiť"},
    {220, K::Text, 28, 141, 280, 9, "Zadajte prosím adresár, do ktorého má byť aplikácia nainštalovaná."},
    {221, K::Edit, 28, 154, 280, 12, ""},
    {222, K::Button, 308, 154, 14, 12, "..."},
    {281, K::Button, 184, 184, 50, 16, "< Späť"},
}};

// Finishing carries the cancel id, so the script handles both alike.
constexpr std::array<TDialogControl, 6> kResult = {{
    {-1, K::Bitmap, 0, 0, 300, 54, ""},
    {231, K::Icon, 28, 100, 20, 20, ""},
    {232, K::Text, 58, 100, 270, 60, "result"},
    {281, K::Button, 184, 184, 50, 16, "< Späť", false, true},
    {280, K::Button, 238, 184, 50, 16, "Dokončiť", true},
    {280, K::Button, 292, 184, 50, 16, "Zrušiť", false, true},
}};

constexpr std::array<TDialogTemplate, 3> kTemplates = {{
    {101, kTitle, kPageWidth, kPageHeight, kGreeting},
    {102, kTitle, kPageWidth, kPageHeight, kFolder},
    {103, kTitle, kPageWidth, kPageHeight, kResult},
}};

} // namespace

const TDialogTemplate* FindDialogTemplate(int id)
{
    // Ids are unique in the table; an unknown one, such as 104, falls through to nullptr.
    for (const TDialogTemplate& t : kTemplates)
        if (t.Id == id)
            return &t;
    return nullptr;
}

} // namespace installer
