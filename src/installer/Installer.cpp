#include "installer/Installer.h"

#include "installer/Resources.h"

namespace installer {

void ShowInstallError(TInstallerUi& ui, const std::string& message, const std::string& detail)
{
    TInstallerDialog* owner = CurrentScript ? CurrentScript->Memory().CurrentDialog : nullptr;
    ui.MessageBox(owner, message + detail, LoadResText(resInstallerCaption), mbIconError);
}

namespace {

// An install script is a few kilobytes of text; one that declares more is
// no script this installer could run (the whole of it is held in memory and
// read again on every dialog message).
constexpr std::uint32_t kMaxScriptSize = 4u * 1024 * 1024;

void InstallFromArchive(TZLibUnpacker& unpacker, TFileStream& archive, const TInstallerServices& services)
{
    const int loaded = unpacker.LoadFileTable(archive);
    if (loaded != aeOk) {
        ShowInstallError(*services.Ui, LoadResText(resArchiveUnavailable), ArchiveErrorText(loaded));
        return;
    }
    if (unpacker.Count() == 0) {
        ShowInstallError(*services.Ui, LoadResText(resArchiveUnavailable), {});
        return;
    }
    TZLibPackedFile* scriptEntry = unpacker.FindFile(kScriptEntryName);
    if (!scriptEntry) {
        ShowInstallError(*services.Ui, LoadResText(resScriptMissing), kScriptEntryName);
        return;
    }
    TStringStream scriptText;
    const int unpacked = scriptEntry->Size > kMaxScriptSize ? aeUncompress : scriptEntry->Extract(&scriptText);
    if (unpacked != aeOk) {
        ShowInstallError(*services.Ui, LoadResText(resScriptNotUnpacked),
                         std::string(kScriptEntryName) + " - " + ArchiveErrorText(unpacked));
        return;
    }
    TPatcherScript script(services);
    CurrentScript = &script;
    try {
        script.Memory().Unpacker = &unpacker;
        script.Memory().ScriptText = scriptText.DataString();
        script.Memory().Dispatch(evInitApp, 0, 0);
    } catch (...) {
        CurrentScript = nullptr;
        throw;
    }
    CurrentScript = nullptr;
}

} // namespace

int RunInstaller(const std::vector<std::string>& parameters, const std::string& programFile,
                 const TInstallerServices& services)
{
    TZLibUnpacker unpacker;
    try {
        const bool separate = !parameters.empty();
        TFileStream archive(separate ? parameters.back() : programFile,
                            TFileStream::fmOpenRead | TFileStream::fmShareDenyNone);
        archive.SetPosition(separate ? 0 : static_cast<std::int64_t>(GetElfImageEnd(programFile)));
        InstallFromArchive(unpacker, archive, services);
    } catch (...) {
        ShowInstallError(*services.Ui, LoadResText(resArchiveDamaged), {});
    }
    return 0;
}

} // namespace installer
