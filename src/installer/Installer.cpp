#include "installer/Installer.h"

#include "installer/CodePage.h"
#include "installer/Resources.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace installer {

void ShowInstallError(TInstallerUi& ui, const std::string& message, const std::string& detail)
{
    // Also on the error output: the installer may run where no one sees a box.
    std::cerr << "ravinst: " << Cp1250ToUtf8(message + detail) << '\n';
    if (!ui.ShowsWindows())
        return;
    TInstallerDialog* owner = CurrentScript ? CurrentScript->Memory().CurrentDialog : nullptr;
    ui.MessageBox(owner, message + detail, LoadResText(resInstallerCaption), mbIconError);
}

namespace {

// An install script is a few kilobytes of text; one that declares more is
// no script this installer could run (the whole of it is held in memory and
// read again on every dialog message).
constexpr std::uint32_t kMaxScriptSize = 4u * 1024 * 1024;

// "<file> (<why>)" in windows-1250 for an archive file that cannot be read at
// all; "" when it is a readable file.
std::string ArchiveFileProblem(const std::string& file)
{
    std::string why;
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        why = errno == ENOENT ? LoadResText(resArchiveMissing) : Utf8ToCp1250(std::strerror(errno));
    } else if (S_ISDIR(info.st_mode)) {
        why = LoadResText(resArchiveIsFolder);
    } else {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            why = LoadResText(resArchiveUnreadable) + ": " + Utf8ToCp1250(std::strerror(errno));
        else
            ::close(fd);
    }
    return why.empty() ? std::string() : Utf8ToCp1250(file) + " (" + why + ")";
}

// True when the install script ran; false after a reported failure.
// `completed` tells whether the script's install went through.
bool InstallFromArchive(TZLibUnpacker& unpacker, TFileStream& archive, const std::string& archiveFile,
                        const TInstallerServices& services, bool& completed)
{
    const std::int64_t start = archive.Position();
    const int loaded = unpacker.LoadFileTable(archive);
    if (loaded != aeOk) {
        ShowInstallError(*services.Ui, LoadResText(resArchiveUnavailable), ArchiveErrorText(loaded));
        return false;
    }
    if (unpacker.Count() == 0) {
        // Nothing there, an archive of nothing but its end, or bytes that are no archive at all.
        char magic[2] = {};
        archive.SetPosition(start);
        const bool anything = archive.Read(magic, 2) == 2;
        const bool separate = !archiveFile.empty();
        const std::string file = Utf8ToCp1250(archiveFile);
        if (anything && !(magic[0] == 'p' && magic[1] == 'x'))
            ShowInstallError(*services.Ui,
                             separate ? LoadResText(resArchiveFileDamaged) : LoadResText(resArchiveDamaged),
                             separate ? file + " (" + LoadResText(resNotAnArchive) + ")."
                                      : " " + LoadResText(resAppendedNotAnArchive));
        else if (!separate && !anything)
            ShowInstallError(*services.Ui, LoadResText(resArchiveUnavailable), LoadResText(resNothingAppended));
        else
            ShowInstallError(*services.Ui, LoadResText(resArchiveUnavailable),
                             (separate ? file + " " : std::string()) + "(" + LoadResText(resArchiveEmpty) + ")");
        return false;
    }
    TZLibPackedFile* scriptEntry = unpacker.FindFile(kScriptEntryName);
    if (!scriptEntry) {
        ShowInstallError(*services.Ui, LoadResText(resScriptMissing), kScriptEntryName);
        return false;
    }
    TStringStream scriptText;
    const int unpacked = scriptEntry->Size > kMaxScriptSize ? aeUncompress : scriptEntry->Extract(&scriptText);
    if (unpacked != aeOk) {
        ShowInstallError(*services.Ui, LoadResText(resScriptNotUnpacked),
                         std::string(kScriptEntryName) + " - " + ArchiveErrorText(unpacked));
        return false;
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
    completed = !script.Memory().InstallFailed;
    return true;
}

} // namespace

int RunInstaller(const std::vector<std::string>& parameters, const std::string& programFile,
                 const TInstallerServices& services)
{
    TZLibUnpacker unpacker;
    try {
        const bool separate = !parameters.empty();
        if (separate) {
            const std::string problem = ArchiveFileProblem(parameters.back());
            if (!problem.empty()) {
                ShowInstallError(*services.Ui, LoadResText(resArchiveUnavailable), problem);
                return kExitStartUpFailed;
            }
        }
        TFileStream archive(separate ? parameters.back() : programFile,
                            TFileStream::fmOpenRead | TFileStream::fmShareDenyNone);
        archive.SetPosition(separate ? 0 : static_cast<std::int64_t>(GetElfImageEnd(programFile)));
        bool completed = false;
        if (!InstallFromArchive(unpacker, archive, separate ? parameters.back() : std::string(), services,
                                completed))
            return kExitStartUpFailed;
        if (!completed)
            return kExitNotInstalled;
    } catch (...) {
        ShowInstallError(*services.Ui, LoadResText(resArchiveDamaged), {});
        return kExitStartUpFailed;
    }
    return 0;
}

} // namespace installer
