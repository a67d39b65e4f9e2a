#include "library/ui/FormsCtrl.h"

#include "library/Fce32.h"
#include "platform/SpecialFolders.h"
#include <QApplication>
#include <QWindow>

namespace {

std::string& PathOverride()
{
    static std::string path;
    return path;
}

QString Key(const std::string& section, const char* key)
{
    return QString::fromStdString(section) + '/' + QLatin1String(key);
}

QString Key(const std::string& section, const std::string& key)
{
    return QString::fromStdString(section) + '/' + QString::fromStdString(key);
}

bool Ok(QSettings& store)
{
    return store.status() == QSettings::NoError;
}

int ReadInt(QSettings& store, const QString& key, int def)
{
    bool ok = false;
    const int v = store.value(key).toString().toInt(&ok);
    return ok ? v : def;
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
    store = std::make_unique<QSettings>(QString::fromStdString(FormCfgPath()), QSettings::IniFormat);
    return true;
}

bool FormCfgClose(TFormCfgStore& store)
{
    if (store)
        store->sync();
    const bool ok = !store || Ok(*store);
    store.reset();
    return ok;
}

bool FormCfgWritePlacement(QSettings& store, const std::string& section, const TFormPlacementRec& rec,
                           bool maximized, int ppi)
{
    FormCfgWriteBool(store, section, "Maximalizovano", maximized);
    store.setValue(Key(section, "Left"), rec.Left);
    store.setValue(Key(section, "Top"), rec.Top);
    if (rec.CAWidth >= 0)
        store.setValue(Key(section, "CAWidth"), rec.CAWidth);
    if (rec.CAHeight >= 0)
        store.setValue(Key(section, "CAHeight"), rec.CAHeight);
    store.remove(Key(section, "Width"));
    store.remove(Key(section, "Height"));
    store.setValue(Key(section, "FormPPI"), ppi);
    store.sync();
    return Ok(store);
}

bool FormCfgReadPlacement(QSettings& store, const std::string& section, TFormPlacementRec& rec, bool& maximized,
                          int& ppi, bool& hasClientSize)
{
    FormCfgReadBool(store, section, "Maximalizovano", false, maximized);
    rec.Left = ReadInt(store, Key(section, "Left"), FormCfgMissing);
    rec.Top = ReadInt(store, Key(section, "Top"), FormCfgMissing);
    rec.CAWidth = ReadInt(store, Key(section, "CAWidth"), FormCfgMissing);
    rec.CAHeight = ReadInt(store, Key(section, "CAHeight"), FormCfgMissing);
    hasClientSize = rec.CAWidth != FormCfgMissing && rec.CAHeight != FormCfgMissing;
    if (!hasClientSize) {
        // Files of the earlier layout kept the client size as Width and Height.
        rec.CAWidth = ReadInt(store, Key(section, "Width"), FormCfgMissing);
        rec.CAHeight = ReadInt(store, Key(section, "Height"), FormCfgMissing);
    }
    ppi = ReadInt(store, Key(section, "FormPPI"), 96);
    return Ok(store);
}

bool FormCfgWriteString(QSettings& store, const std::string& section, const std::string& key,
                        const std::string& value)
{
    store.setValue(Key(section, key), QString::fromStdString(value));
    return Ok(store);
}

bool FormCfgReadString(QSettings& store, const std::string& section, const std::string& key,
                       const std::string& defaultValue, std::string& value)
{
    const QVariant v = store.value(Key(section, key));
    value = v.isValid() ? v.toString().toStdString() : defaultValue;
    return Ok(store);
}

bool FormCfgWriteInteger(QSettings& store, const std::string& section, const std::string& key, int value)
{
    store.setValue(Key(section, key), value);
    return Ok(store);
}

bool FormCfgReadInteger(QSettings& store, const std::string& section, const std::string& key, int defaultValue,
                        int& value)
{
    value = ReadInt(store, Key(section, key), defaultValue);
    return Ok(store);
}

bool FormCfgWriteBool(QSettings& store, const std::string& section, const std::string& key, bool value)
{
    WriteIniEnum(store, section, key, BoolValues, BoolNames, value ? 1 : 0);
    return Ok(store);
}

bool FormCfgReadBool(QSettings& store, const std::string& section, const std::string& key, bool defaultValue,
                     bool& value)
{
    value = ReadIniEnum(store, section, key, BoolNames, BoolValues, defaultValue ? 1 : 0) != 0;
    return Ok(store);
}

bool FormCfgDeleteKey(QSettings& store, const std::string& section, const std::string& key)
{
    store.remove(Key(section, key));
    return Ok(store);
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
