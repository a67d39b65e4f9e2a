#include "library/ui/FormsCtrl.h"

#include "library/Fce32.h"
#include "platform/SpecialFolders.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWindow>
#include <iostream>

namespace {

std::string& PathOverride()
{
    static std::string path;
    return path;
}

const std::vector<std::string> BoolNames{"Ne", "Ano"};
const std::vector<int> BoolValues{0, 1};

} // namespace

std::string FormCfgPath()
{
    if (!PathOverride().empty())
        return PathOverride();
    return platform::UserConfigFolder() + "lumo/" + FormCfgFileName;
}

void SetFormCfgPath(const std::string& path)
{
    PathOverride() = path;
}

bool FormCfgOpen(TFormCfgStore& store)
{
    const std::string path = FormCfgPath();
    // The folder is made where the file goes: the user's configuration
    // folder may not have Lumo's folder yet.
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    // The user's link (a dotfile tool's) stays one: the file it leads to is written.
    store = std::make_unique<platform::TIniFile>(path, LumoIniMaxBytes, "\n", platform::TIniLink::Follow);
    // A file that is there but not read gives every place its default.
    if (const std::string why = store->ReadFailure(); !why.empty())
        std::cerr << "lumo: " << why << "; okna se otevřou na výchozích místech.\n";
    return true;
}

bool FormCfgClose(TFormCfgStore& store)
{
    store.reset();
    return true;
}

bool FormCfgWritePlacement(const platform::TIniFile& store, const std::string& section,
                           const TFormPlacementRec& rec, bool maximized, int ppi)
{
    bool ok = FormCfgWriteBool(store, section, "Maximalizovano", maximized);
    ok = store.WriteInteger(section, "Left", rec.Left) && ok;
    ok = store.WriteInteger(section, "Top", rec.Top) && ok;
    if (rec.CAWidth >= 0)
        ok = store.WriteInteger(section, "CAWidth", rec.CAWidth) && ok;
    if (rec.CAHeight >= 0)
        ok = store.WriteInteger(section, "CAHeight", rec.CAHeight) && ok;
    ok = store.DeleteKey(section, "Width") && ok;
    ok = store.DeleteKey(section, "Height") && ok;
    ok = store.WriteInteger(section, "FormPPI", ppi) && ok;
    return ok;
}

bool FormCfgReadPlacement(const platform::TIniFile& store, const std::string& section, TFormPlacementRec& rec,
                          bool& maximized, int& ppi, bool& hasClientSize)
{
    FormCfgReadBool(store, section, "Maximalizovano", false, maximized);
    rec.Left = store.ReadInteger(section, "Left", FormCfgMissing);
    rec.Top = store.ReadInteger(section, "Top", FormCfgMissing);
    rec.CAWidth = store.ReadInteger(section, "CAWidth", FormCfgMissing);
    rec.CAHeight = store.ReadInteger(section, "CAHeight", FormCfgMissing);
    hasClientSize = rec.CAWidth != FormCfgMissing && rec.CAHeight != FormCfgMissing;
    if (!hasClientSize) {
        // Files of the earlier layout kept the client size as Width and Height.
        rec.CAWidth = store.ReadInteger(section, "Width", FormCfgMissing);
        rec.CAHeight = store.ReadInteger(section, "Height", FormCfgMissing);
    }
    ppi = store.ReadInteger(section, "FormPPI", 96);
    return true;
}

bool FormCfgWriteString(const platform::TIniFile& store, const std::string& section, const std::string& key,
                        const std::string& value)
{
    return store.WriteString(section, key, value);
}

bool FormCfgReadString(const platform::TIniFile& store, const std::string& section, const std::string& key,
                       const std::string& defaultValue, std::string& value)
{
    value = store.ReadText(section, key, defaultValue);
    return true;
}

bool FormCfgWriteInteger(const platform::TIniFile& store, const std::string& section, const std::string& key,
                         int value)
{
    return store.WriteInteger(section, key, value);
}

bool FormCfgReadInteger(const platform::TIniFile& store, const std::string& section, const std::string& key,
                        int defaultValue, int& value)
{
    value = store.ReadInteger(section, key, defaultValue);
    return true;
}

bool FormCfgWriteBool(const platform::TIniFile& store, const std::string& section, const std::string& key,
                      bool value)
{
    return WriteIniEnum(store, section, key, BoolValues, BoolNames, value ? 1 : 0);
}

bool FormCfgReadBool(const platform::TIniFile& store, const std::string& section, const std::string& key,
                     bool defaultValue, bool& value)
{
    value = ReadIniEnum(store, section, key, BoolNames, BoolValues, defaultValue ? 1 : 0) != 0;
    return true;
}

bool FormCfgDeleteKey(const platform::TIniFile& store, const std::string& section, const std::string& key)
{
    return store.DeleteKey(section, key);
}

void BeginWaitWindow(QWidget* form, QPointer<QWidget>& activeWindow, TDisabledWindows& disabledWindows)
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    activeWindow = QApplication::activeWindow();
    disabledWindows.clear();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != form && w->isVisible() && w->isEnabled()) {
            w->setEnabled(false);
            disabledWindows.append(w);
        }
    }
    // Tied to the window it waits for, so the window manager keeps it above
    // that one (a modal dialog above all) instead of behind it.
    QWidget* owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : activeWindow.data();
    if (owner && owner != form && !form->parentWidget()) {
        form->createWinId();
        owner->createWinId();
        if (form->windowHandle() && owner->windowHandle())
            form->windowHandle()->setTransientParent(owner->windowHandle());
    }
    form->show();
    form->raise();
    form->activateWindow();
}

void EndWaitWindow(QWidget* form, QPointer<QWidget>& activeWindow, TDisabledWindows& disabledWindows)
{
    if (QApplication::activeWindow() != form)
        activeWindow = nullptr;
    for (const QPointer<QWidget>& w : disabledWindows)
        if (w)
            w->setEnabled(true);
    disabledWindows.clear();
    if (activeWindow)
        activeWindow->activateWindow();
}
