/*
 * Holds the printer's result codes and their Slovak messages as two parallel tables joined only by
 * position. TPfUtils::FindErrorIndex turns a received code into an index, and GetErrorMessage uses
 * that index on the second table, so both have to change together. The header's extern
 * declarations give these const arrays external linkage.
 */
#include "devices/efox/profis/PfConsts.h"

// The codes are not sorted (111 follows 502), so they are searched from the front. Two places are
// fixed: 0 has to stay first, because SetFields takes index 0 for success, and 297 has to stay
// last, at PfUnknownErrorIndex. A new code also needs PfErrorCount and PfUnknownErrorIndex raised.
const std::array<std::int32_t, PfErrorCount> PfErrorCodes = {
    0,   106, 108, 109, 207, 210, 213, 214, 215, 216, 217, 218, 219, 224, 225,
    301, 302, 303, 304, 401, 403, 404, 405, 406, 501, 502, 111, 201, 203, 321,
    503, 504, 505, 901, 902, 903, 209, 211, 291, 292, 293, 294, 295, 296, 297};

// Entry i belongs to PfErrorCodes[i]: code 302 stands at index 16, and so does the READ_ONLY
// message. Neighbouring literals without a comma form one entry, as the three lines for code 111
// do. A comma lost between two messages would still compile, but would shift the later ones and
// leave a null pointer at the end. The empty first entry makes the log show a successful code
// without a text.
const std::array<const char*, PfErrorCount> PfErrorMessages = {
    "",
    "Bola poslaná nesprávna hodnota jedného z parametrov",
    "FP je v režime OffLine",
    "Špecifikovaný objekt alebo údaj neexistuje.",
    "Aktuálny stav FP nedovoluje vykonanie tohto príkazu",
    "Kapacita záznamov daného typu v FM zaplnená",
    "Parameter množstva bol poslaný nesprávne",
    "Jeden z financných parametrov bol poslaný nesprávne",
    "Popisný parameter bol poslaný nesprávne",
    "Príkaz by spôsobil prekrocenie maximálnej hodnoty jedného nákupu",
    "Parameter oznacenia danovej skupiny bol poslaný nesprávne (napr. je mimo rozsah 1 až NumVatRates)",
    "Parameter jednotkovej ceny bol poslaný nesprávne",
    "Parameter dátumu bol poslaný nesprávne",
    "Pred vykonaním príkazu je potrebné vykonat dennú uzávierku",
    "Je potrebné potvrdit aktivovanú požiadavku na servisný zásah alebo servisný zásah priamo vykonat",
    "Nie sú splnené požadované podmienky pre vykonanie tohto príkazu",
    "FP je v režime READ_ONLY, je potrebné vymenit FM",
    "FP fiskalizovaný, operáciu nemožno vykonat po fiskalizácii",
    "V pamäti bitmáp nie je dostatok priestoru na uloženie bitmapy",
    "Aspon jeden z poslaných parametrov nesplna formálne požiadavky definované pre jeho dátový typ.",
    "V správe bolo poslané niektoré pole príkazu navyše",
    "V správe nebolo poslané niektoré pole príkazu",
    "V správe nebol poslaný niektorý z povinných parametrov",
    "Neznámy príkaz",
    "Žurnál ešte nebol precítaný",
    "Záložné médium (JBM) je z FP vybraté, alebo je poškodené prípadne je naformátované nekompatibilným formátom",
    "Nastala chyba vnútorného zariadenia, ktorá neumožnuje, aby bol tlacený doklad riadne dokoncený. Pre dalšie "
    "zmysluplné pokracovanie v cinnosti musí aplikácia zavolat príkaz resetPrintera potom môže tlac prerušeného "
    "dokladu zopakovat.",
    "Kryt tlaciarne je otvorený",
    "V tlaciarni chýba papier",
    "Strihac papiera je v zlom stave",
    "Kryt záložného média (JBM) je otvorený",
    "Nedostatok miesta pre uloženie žurnálu",
    "Export dát na záložné médium sa nepodaril",
    "Fiskálna úctenka je platná a zapocítaná do dennej uzávierky, ale vplyvom otvorenia krytu tlaciarne mohlo "
    "dôjst k nedotlaceniu niektorých riadkov za fiskálnym logom.",
    "Strihac papiera je v zlom stave, ale úctenka bola kompletne vytlacená",
    "Fiskálna úctenka je platná a zapocítaná do dennej uzávierky, ale vplyvom vonkajšieho zásahu alebo minutia sa "
    "papierovej pásky mohlo dôjst k nedotlaceniu niektorých riadkov za fiskálnym logom.",
    "FP detekoval chybu obvodu reálneho casu",
    "FM je odpojená",
    "Displej je odpojený",
    "Tlaciaren je odpojená",
    "Pri práci s FM vznikla interná chyba",
    "Pri práci s displejom vznikla interná chyba",
    "Pri práci s tlaciarnou vznikla interná chyba",
    "Pri práci so žurnálmi vznikla interná chyba",
    "Interná chyba. Pri vykonávaní príkazu nastala nešpecifikovaná chyba",
};
