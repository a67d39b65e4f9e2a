#pragma once
// A script host in a temporary working folder, with a scripted screen, a
// recording launcher and a registry file of its own.
#include "ArchiveBuilder.h"
#include "ScriptedUi.h"
#include "installer/CodePage.h"
#include "installer/PatcherScript.h"
#include "installer/Registry.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace installer::test {

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        OldFolder = QDir::currentPath();
        QDir::setCurrent(Dir.path());
        Registry = std::make_unique<TRegistryStore>(Dir.filePath("config/registry.json"));
    }
    void TearDown() override
    {
        QDir::setCurrent(OldFolder);
        CurrentScript = nullptr;
    }

    std::string Path(const std::string& name) const { return Dir.path().toStdString() + "/" + name; }

    void UseArchive(const std::string& bytes)
    {
        Archive = std::make_unique<TStringStream>(bytes);
        ASSERT_EQ(Unpacker.LoadFileTable(*Archive), aeOk);
    }

    // Runs the script (UTF-8 here, windows-1250 for the host) from INITAPP.
    TPatcherScript& Install(const std::string& scriptUtf8) { return Run(Utf8ToCp1250(scriptUtf8)); }

    // Runs the archive's own setup.ini (windows-1250 as packed) from INITAPP.
    void RunArchivedScript()
    {
        TStringStream text;
        ASSERT_EQ(Unpacker.FindFile("setup.ini")->Extract(&text), aeOk);
        Run(text.DataString());
    }

    TScriptValue Var(const std::string& name) const
    {
        const int i = Script->Memory().IndexOfValue(name);
        return i < 0 ? TScriptValue::String("<missing>") : Script->Memory().ValueAt(i);
    }

    std::string BoxTexts() const
    {
        std::string all;
        for (const ShownBox& b : Ui.Boxes)
            all += b.Text + "\n";
        return all;
    }

    QTemporaryDir Dir;
    QString OldFolder;
    ScriptedUi Ui;
    RecordingLauncher Launcher;
    std::unique_ptr<TRegistryStore> Registry;
    std::unique_ptr<TStringStream> Archive;
    TZLibUnpacker Unpacker;
    std::unique_ptr<TPatcherScript> Script;

private:
    TPatcherScript& Run(const std::string& scriptCp1250)
    {
        Script = std::make_unique<TPatcherScript>(TInstallerServices{&Ui, &Launcher, Registry.get()});
        CurrentScript = Script.get();
        Script->Memory().Unpacker = &Unpacker;
        Script->Memory().ScriptText = scriptCp1250;
        Script->Memory().Dispatch(evInitApp, 0, 0);
        return *Script;
    }
};

} // namespace installer::test
