#include "installer/Resources.h"

#include "installer/CodePage.h"

#include <array>

namespace installer {
namespace {

struct TStringEntry {
    int Id;
    const char* Text; // UTF-8
};

constexpr std::array kStrings = {
    TStringEntry{1, "Inštalácia prebehla úspešne."},
    TStringEntry{2, "Počas inštalácie sa vyskytli chyby.\nOspravedlňujeme sa Vám za problémy."},
    TStringEntry{3, "Zadajte prosím adresár, do ktorého má byť nainštalovaná aplikácia Ostrelan."},
    TStringEntry{4, " "},
    TStringEntry{65488, "Inštalačný skript programu generoval chybu. Za nepríjemnosti sa Vám ospravedlňujeme."},
    TStringEntry{65489, "Riadiaci súbor inštalácie sa nepodarilo dekomprimovať: "},
    TStringEntry{65490, "Riadiaci súbor inštalácie v archíve chýba: "},
    TStringEntry{65491, "Archív modulu nie je k dispozícii: "},
    TStringEntry{65492, "Archív modulu je poškodený."},
    TStringEntry{65493, "súbor neexistuje"},
    TStringEntry{65494, "je to adresár, nie súbor"},
    TStringEntry{65495, "súbor nemožno čítať"},
    TStringEntry{65496, "archív neobsahuje žiadny súbor"},
    TStringEntry{65497, "k inštalátoru nie je pripojený žiadny archív"},
    TStringEntry{65498, "nie je to archív modulu"},
    TStringEntry{65499, "Dáta pripojené k inštalátoru nie sú archív modulu."},
    TStringEntry{65501, "Súbor z archívu sa nezapíše, lebo cesta k nemu vedie cez symbolický odkaz: "},
    TStringEntry{65502, "nesting too deep"},
    TStringEntry{65503, "division by zero"},
    TStringEntry{65504, "statement expected"},
    TStringEntry{65505, "expression expected"},
    TStringEntry{65506, "variable expected"},
    TStringEntry{65507, "not a function: "},
    TStringEntry{65508, "( expected"},
    TStringEntry{65509, ") expected"},
    TStringEntry{65510, "not a variable: "},
    TStringEntry{65511, "not a integer literal: "},
    TStringEntry{65512, "cannot convert to integer: "},
    TStringEntry{65513, "operator not applicable to value"},
    TStringEntry{65514, "not enough parameters"},
    TStringEntry{65515, "too many parameters"},
    TStringEntry{65516, "expected "},
    TStringEntry{65517, ", got "},
    TStringEntry{65518, "Počas inštalácie sa vyskytla výnimka."},
    TStringEntry{65519, "Inštalácia Ostrelan"},
    TStringEntry{65520, "OK"},
    TStringEntry{65521, "Input stream not assigned"},
    TStringEntry{65522, "Out stream not assigned"},
    TStringEntry{65523, "Could not write EOF"},
    TStringEntry{65524, "I/O Error while writing EOF"},
    TStringEntry{65525, "Could not append file"},
    TStringEntry{65526, "I/O Error while appending file"},
    TStringEntry{65527, "Compressing failed"},
    TStringEntry{65528, "Uncompressing failed"},
    TStringEntry{65529, "I/O Error while loading file table"},
    TStringEntry{65530, "Unknown error"},
    TStringEntry{65531, "invalid character: "},
    TStringEntry{65532, "string not terminated"},
    TStringEntry{65533, "comment not terminated"},
    TStringEntry{65534, "nested comment"},
    TStringEntry{65535, "} expected"},
};

// The system reads string resources through a 4096-byte buffer.
constexpr std::size_t kMaxResText = 4095;

} // namespace

std::string LoadResText(int id)
{
    for (const TStringEntry& entry : kStrings) {
        if (entry.Id == id) {
            std::string text = Utf8ToCp1250(entry.Text);
            if (text.size() > kMaxResText)
                text.resize(kMaxResText);
            return text;
        }
    }
    return {};
}

} // namespace installer
