/*
 * Looks up the installer's Slovak messages by number and returns them as windows-1250 text.
 * LoadResText searches one constant table, converts the matching entry on each call and cuts it to
 * a size limit. Nothing is cached or changed, so calls may come in any order.
 */
#include "installer/Resources.h"

#include "installer/CodePage.h"

#include <array>

namespace installer {
namespace {

// The text is a string literal, so an entry owns nothing and can live in a constexpr table.
struct TStringEntry {
    int Id;
    const char* Text; // UTF-8
};

// The ids must agree with TResString in the header; nothing checks this at compile time. The
// array's size is deduced, so a row can be added without changing a count. Blanks at the end of a
// text, as after a colon, are part of it and are handed out too.
constexpr std::array kStrings = {
    TStringEntry{1, "Inštalácia prebehla úspešne."},
    TStringEntry{2, "Počas inštalácie sa vyskytli chyby.\nOspravedlňujeme sa Vám za problémy."},
    TStringEntry{3, "Zadajte prosím adresár, do ktorého má byť nainštalovaná aplikácia Ostrelan."},
    TStringEntry{4, " "},
    TStringEntry{65487, "Súbor z archívu sa nezapíše, lebo všetky dočasné názvy vedľa neho sú obsadené: "},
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
    TStringEntry{65500, "Archív modulu je poškodený: "},
    TStringEntry{65501, "Súbor z archívu sa nezapíše, lebo cesta k nemu vedie cez symbolický odkaz: "},
    TStringEntry{65502, "príliš hlboké vnorenie"},
    TStringEntry{65503, "delenie nulou"},
    TStringEntry{65504, "očakáva sa príkaz"},
    TStringEntry{65505, "očakáva sa výraz"},
    TStringEntry{65506, "očakáva sa premenná"},
    TStringEntry{65507, "nie je funkcia: "},
    TStringEntry{65508, "očakáva sa ("},
    TStringEntry{65509, "očakáva sa )"},
    TStringEntry{65510, "nie je premenná: "},
    TStringEntry{65511, "nie je celé číslo: "},
    TStringEntry{65512, "nedá sa previesť na celé číslo: "},
    TStringEntry{65513, "operátor sa nedá použiť na hodnotu"},
    TStringEntry{65514, "príliš málo parametrov"},
    TStringEntry{65515, "príliš veľa parametrov"},
    TStringEntry{65516, "očakávané "},
    TStringEntry{65517, ", skutočné "},
    TStringEntry{65518, "Počas inštalácie sa vyskytla výnimka."},
    TStringEntry{65519, "Inštalácia Ostrelan"},
    TStringEntry{65520, "OK"},
    TStringEntry{65521, "Vstupný prúd nie je priradený"},
    TStringEntry{65522, "Výstupný prúd nie je priradený"},
    TStringEntry{65523, "Koniec archívu sa nepodarilo zapísať"},
    TStringEntry{65524, "Chyba vstupu/výstupu pri zápise konca archívu"},
    TStringEntry{65525, "Súbor sa nepodarilo pridať do archívu"},
    TStringEntry{65526, "Chyba vstupu/výstupu pri pridávaní súboru"},
    TStringEntry{65527, "Komprimácia zlyhala"},
    TStringEntry{65528, "Dekomprimácia zlyhala"},
    TStringEntry{65529, "Chyba vstupu/výstupu pri čítaní zoznamu súborov"},
    TStringEntry{65530, "Neznáma chyba"},
    TStringEntry{65531, "neplatný znak: "},
    TStringEntry{65532, "neukončený reťazec"},
    TStringEntry{65533, "neukončený komentár"},
    TStringEntry{65534, "vnorený komentár"},
    TStringEntry{65535, "očakáva sa }"},
};

// The system reads string resources through a 4096-byte buffer.
constexpr std::size_t kMaxResText = 4095;

} // namespace

// The first row with the id wins, so a duplicate further down would never be seen.
std::string LoadResText(int id)
{
    for (const TStringEntry& entry : kStrings) {
        if (entry.Id == id) {
            // Converted before the length is checked, because the limit counts windows-1250 bytes.
            // "á" takes two bytes in UTF-8 but one here, so cutting earlier could shorten a text
            // too soon or split a letter.
            std::string text = Utf8ToCp1250(entry.Text);
            // One byte of the 4096 is left for the closing zero: a text of 5000 bytes would keep
            // its first 4095.
            if (text.size() > kMaxResText)
                text.resize(kMaxResText);
            return text;
        }
    }
    return {};
}

} // namespace installer
