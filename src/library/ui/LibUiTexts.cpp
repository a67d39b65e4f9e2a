/*
 * Holds the dialog library's built-in Czech titles and captions by resource id and looks them up
 * through the platform layer, as std::string or as QString.
 */
#include "library/ui/LibUiTexts.h"

#include "platform/StringResources.h"


namespace {

// The ids must agree with LibUiTextId and with the CaptionId values of the dialog's button kinds;
// an ampersand marks the next letter as the keyboard shortcut.
constexpr platform::ResString BuiltInTexts[] = {
    {65152, "Informace"},
    {65153, "Potvrďte"},
    {65154, "Operační systém Windows 98/ME neumožňuje větší velikost protokolu než 64KB. Předchozí text "
            "protokolu byl proto z náhledu odstraněn. Celkový text protokolu však můžete prohlížet ve výsledném "
            "souboru, pokud si tento v závěru akce uložíte na disk."},
    {65155, "Pracuji ..."},
    {65168, "&Ne"},
    {65169, "OK"},
    {65170, "Zpět"},
    {65171, "&Přerušit"},
    {65172, "Zk&usit znovu"},
    {65173, "&Ignorovat"},
    {65174, "&Vše"},
    {65175, "&Zavřít"},
    {65176, "&Nápověda"},
    {65177, "Po&kračovat"},
    {65178, "Chyba"},
    {65179, "Varování"},
    {65180, "Informace"},
    {65181, "Potvrďte"},
    {65182, "Chyba"},
    {65183, "Varování"},
    {65198, "Skupina"},
    {65199, "&Ano"},
};

} // namespace

std::string LibUiText(int id)
{
    return platform::LoadResString(BuiltInTexts, id);
}

QString LibUiQText(int id)
{
    return QString::fromStdString(LibUiText(id));
}
