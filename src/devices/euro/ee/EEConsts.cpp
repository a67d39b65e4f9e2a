#include "devices/euro/ee/EEConsts.h"

const TEEModelRow EEModelTable[EEModelCount] = {
    {'C', "Euro-100T model F", 1, 10, false, true},
    {'F', "Euro-200TE model F", 2, 30, false, true},
    {'G', "Euro-200TX model F", 2, 30, false, true},
    {'H', "Euro-2100TE model F", 2, 30, false, true},
    {'K', "Euro-2000T Alpha model F", 0, 8, true, true},
    {'L', "Euro-2000TE Alpha model F", 2, 8, true, true},
    {'M', "Euro-500T Handy model F", 0, 30, true, false},
    {'N', "Euro-500TE Handy model F", 2, 30, true, false},
    {'O', "Euro-500TX Handy model F", 2, 30, true, false},
    {'P', "Elcom-500FP model F", 2, 30, true, false},
};

const TEECommandRow EECommandTable[EECmd::Count] = {
    {0x01, TEECommandDirection::write, "Systémové príznaky - programovanie"},
    {0x0D, TEECommandDirection::write, "Vykonanie dennej uzávierky"},
    {0x12, TEECommandDirection::write, "PC ONLINE komunikácia"},
    {0x41, TEECommandDirection::write, "Otvorenie zásuvky"},
    {0x42, TEECommandDirection::write, "Vytlačenie intervalovej uzávierky"},
    {0x43, TEECommandDirection::write, "Vklad/výber"},
    {0x51, TEECommandDirection::write, "PC ONLINE komunikácia (rýchly režim)"},
    {0x81, TEECommandDirection::read, "Systémové príznaky - príjem"},
    {0x85, TEECommandDirection::read, "Prečítanie údajov o predaji podľa DPH"},
    {0x94, TEECommandDirection::read, "Získanie informácie o daniach prebiehajúceho predaja v režime PC ONLINE"},
    {0x9B, TEECommandDirection::read, "Prečítanie fiškálnych údajov o predajoch"},
    {0xFF, TEECommandDirection::read, "Identifikačné parametre pokladnice"},
};

const TEESubCommandRow EESubCommandTable[EESub::Count] = {
    {1, "Predaj"},
    {2, "Vrátenie"},
    {3, "Ukončenie predaja"},
    {4, "Ukončenie PC ONLINE komunikácie"},
    {5, "Platba"},
    {7, "Prirážka/zľava"},
    {9, "Anulácia účtenky"},
    {11, "Číslo zákazníka"},
    {12, "Tlač nefiškálneho textu"},
    {14, "Úhrada faktúry"},
};

const TEEAckRow EEAckTable[EEAckResultCount] = {
    {0, "0 OK (Operácia bola úspešne vykonaná)"},
    {1, "1 Chyba počas komunikácie (zlé CRC, zlý paket, zlá operácia...)"},
    {2, "2 Neplatné číslo pokladnice"},
    {3, "3 Neplatný typ pokladnice"},
    {4, "4 Neznámy príkaz"},
    {5, "5 Neplatný rozsah údajov"},
    {6, "6 Neplatná dĺžka dátového bloku"},
    {7, "7 Pokladnica je zaneprázdnená"},
    {8, "8 Príkaz nie je povolený v tomto režime"},
    {9, "9 ONLINE predaj nie je povolený v tomto režime! (potrebné prepnúť pokladnicu do R alebo T režimu)"},
    {10, "10 Chýba papier v tlačiarni"},
    {11, "11 Chyba tlačiarne"},
    {12, "12 Otvorený kryt tlačiarne"},
    {13, "13 Prekročený počet položiek účtenky"},
    {14, "14 Prekročená hodnota účtenky"},
    {15, "15 Predaj je už začatý"},
    {16, "16 Predaj nie je začatý – teraz nie je príkaz povolený!!"},
    {17, "17 Neplatná cena"},
    {18, "18 Neplatné množstvo"},
    {19, "19 Neplatná daňová hladina"},
    {20, "20 Neplatná tovarová skupina"},
    {21, "21 Neplatná predajná jednotka"},
    {22, "22 Neplatný spôsob platby"},
    {23, "23 Zaplatená suma je nedostatočná"},
    {24, "24 Prekročený limit zľavy alebo prirážky"},
    {26, "26 Nie je možné vykonať operáciu. Je potrebné vykonať uzávierku."},
    {27, "27 Nie je možné vykonať operáciu. Je potrebné vykonať dennú uzávierku."},
    {28, "28 Nie je možné vykonať operáciu. Je potrebné vykonať mesačnú uzávierku."},
    {32, "32 Fiškálna pamäť je plná"},
    {33, "33 Fiškálna pamäť je takmer plná"},
    {34, "34 Chyba fiškálnej pamäte"},
    {35, "35 Fiškálna pamäť nie je inicializovaná"},
    {36, "36 Chyba zápisu do fiškálnej pamäte"},
    {37, "37 Chyba čítania z fiškálnej pamäte"},
    {38, "38 Chyba hodín reálneho času"},
    {39, "39 Neplatný dátum alebo čas"},
    {40, "40 Dátum je starší ako dátum poslednej uzávierky"},
    {41, "41 Chyba pamäte RAM"},
    {42, "42 Chyba kontrolného súčtu pamäte"},
    {43, "43 Prekročený počet uzávierok"},
    {44, "44 Neplatný rozsah uzávierky"},
    {45, "45 V zadanom rozsahu nie je žiadna uzávierka"},
    {46, "46 Neplatný pokladník"},
    {47, "47 Pokladník nie je prihlásený"},
    {48, "48 Nedostatok hotovosti v zásuvke"},
    {49, "49 Prekročený limit hotovosti v zásuvke"},
    {50, "50 Neplatný text"},
    {51, "51 Neplatné číslo faktúry"},
    {56, "56 Elektronický žurnál je plný"},
    {57, "57 Elektronický žurnál je takmer plný"},
    {58, "58 Chyba elektronického žurnálu"},
    {59, "59 Elektronický žurnál nie je pripojený"},
    {60, "60 Chyba zápisu do elektronického žurnálu"},
    {62, "62 Neplatná hodnota systémového príznaku"},
    {63, "63 Systémové príznaky nie je možné meniť po začatí predaja"},
    {64, "64 Systémové príznaky nie je možné meniť pred dennou uzávierkou"},
    {65, "65 Neplatný parameter príkazu"},
    {66, "66 Príkaz nie je podporovaný."},
    {67, "67 Nie je možné vykonať X uzávierku."},
    {68, "68 Nie je možné vykonať Z uzávierku. (Nebolo nič zaúčtované, alebo v daný deň už bola vykonaná uzávierka.)"},
    {69, "69 Nie je možné vykonať intervalovú uzávierku"},
    {70, "70 Nie je možné otvoriť zásuvku"},
    {71, "71 Nie je možné vykonať vklad alebo výber"},
    {72, "72 Nie je možné anulovať účtenku"},
    {101, "101 Chyba PLU"},
    {103, "103 PLU nie je naprogramované"},
    {105, "105 Neplatná cena PLU"},
    {106, "106 PLU je zablokované"},
    {108, "108 Tovarová skupina nie je naprogramovaná"},
    {109, "109 Tovarová skupina je zablokovaná"},
    {111, "111 Daňová hladina nie je naprogramovaná"},
    {112, "112 Daňová hladina je zablokovaná"},
    {113, "113 Predajná jednotka nie je naprogramovaná"},
    {114, "114 Spôsob platby nie je naprogramovaný"},
    {117, "117 Prekročený počet znakov názvu"},
    {118, "118 Prekročená hodnota položky"},
    {119, "119 Prekročené množstvo položky"},
    {120, "120 Záporný medzisúčet nie je povolený"},
    {122, "122 Zľava nie je povolená"},
    {124, "124 Prirážka nie je povolená"},
    {125, "125 Vrátenie nie je povolené"},
    {127, "127 Vratné obaly nie sú povolené"},
    {128, "128 Platba kartou nie je povolená"},
    {130, "130 Platba šekom nie je povolená"},
    {131, "131 Druhotná mena nie je povolená"},
    {132, "132 Úhrada faktúry nie je povolená"},
    {135, "135 Chyba displeja"},
    {136, "136 Chyba klávesnice"},
    {137, "137 Chyba zásuvky"},
    {138, "138 Chyba napájania"},
    {139, "139 Slabá batéria"},
    {142, "142 Servisný režim"},
    {143, "143 Pokladnica je zablokovaná"},
    {144, "144 Vyžaduje sa servisný zásah"},
    {156, "156 Chyba inicializácie"},
    {157, "157 Chyba konfigurácie"},
    {158, "158 Chyba verzie programu"},
    {190, "190 Prekročený časový limit"},
    {193, "193 Chyba prenosu dát"},
    {194, "194 Neočakávaný paket"},
    {195, "195 Neplatná dĺžka paketu"},
    {196, "196 Neplatný kontrolný súčet paketu"},
    {197, "197 Neplatný úvodný bajt paketu"},
    {199, "199 Vnútorná chyba pokladnice"},
    {255, "255 unknown error"},
};

std::string EEMessage(int id)
{
    switch (id) {
    case EEMsg::PacketNullData: return "EE packet null data error";
    case EEMsg::PacketBaseLength: return "EE packet base length error";
    case EEMsg::PacketLength: return "EE packet length error";
    case EEMsg::PacketLeadingByte: return "EE packet leading byte error";
    case EEMsg::PacketChecksum: return "EE packet checksum error";
    case EEMsg::PacketDataParse: return "EE packet data parse error : %s";
    case EEMsg::PacketType: return "EE packet type error";
    case EEMsg::NumberRange: return "EE number range error";
    case EEMsg::TypeError: return "EE type error";
    case EEMsg::PacketDataLength: return "EE packet data length error";
    case EEMsg::AckBadSuccess: return "ack result bad success";
    case EEMsg::CommandDataLength: return "EE command data length error";
    case EEMsg::WrongWriteCommand: return "incorrect EE command in write talk";
    case EEMsg::WrongReadCommand: return "incorrect EE command in read talk";
    case EEMsg::TalkItemRange: return "out of EE command talk items range";
    case EEMsg::DruhPlatidla: return "EE druh platidla error";
    case EEMsg::TypMeny: return "EE typ meny error";
    case EEMsg::VkladVyberOperation: return "EE vklad vyber typ operacie error";
    case EEMsg::OnlineGroupBranch: return "not implemented EE online communication group branch";
    case EEMsg::UnexpectedPLU: return "unexpected index PLU";
    case EEMsg::OnlineSubCommandType: return "EE online subCommand type error";
    case EEMsg::UnexpectedEEType: return "unexpected EE type";
    case EEMsg::AdjustType: return "EE adjust type error";
    case EEMsg::AdjustObject: return "EE adjust object error";
    case EEMsg::AdjustSource: return "EE adjust source error";
    case EEMsg::AdjustMode: return "EE adjust mode error";
    case EEMsg::SystemFlagsCommand: return "EE system flags incorrect command error";
    default: return {};
    }
}
