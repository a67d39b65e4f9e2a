#include "installer/PatcherScript.h"

#include "installer/CodePage.h"
#include "installer/Installer.h"
#include "installer/Registry.h"
#include "installer/Resources.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace installer {

TPatcherScript* CurrentScript = nullptr;

namespace {

struct TIntConstant {
    const char* Name;
    std::int64_t Value;
};

// Registered in this order: scripts may shadow or reassign them.
constexpr TIntConstant kConstants[] = {
    {"INITAPP", 1}, {"INITDIALOG", 2}, {"CLOSE", 3}, {"COMMAND", 4},
    {"HKEY_CLASSES_ROOT", 0x80000000}, {"HKEY_CURRENT_USER", 0x80000001},
    {"HKEY_LOCAL_MACHINE", 0x80000002}, {"HKEY_USERS", 0x80000003},
    {"IDI_QUESTION", 32514}, {"IDI_WARNING", 32515}, {"IDI_ERROR", 32513},
    {"IDI_INFORMATION", 32516}, {"IDI_WINLOGO", 32517},
    {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5},
    {"IDYES", 6}, {"IDNO", 7}, {"IDCLOSE", 8},
    {"MB_OKCANCEL", 1}, {"MB_ABORTRETRYIGNORE", 2}, {"MB_YESNOCANCEL", 3}, {"MB_YESNO", 4},
    {"MB_RETRYCANCEL", 5}, {"MB_ICONQUESTION", 32}, {"MB_ICONWARNING", 48}, {"MB_ICONERROR", 16},
    {"MB_ICONINFORMATION", 64}, {"MB_SETFOREGROUND", 0x10000}, {"TRUE", -1}, {"FALSE", 0},
};

// Resource ids written as "#n" name numbered resources.
bool ResourceId(const TScriptValue& v, std::int32_t& id)
{
    if (v.Kind == vkInteger) {
        id = v.Int;
        return true;
    }
    if (v.Str.size() < 2 || v.Str[0] != '#')
        return false;
    return TScript::TryValueToInt(TScriptValue::String(v.Str.substr(1)), id);
}

std::string ToScript(const std::string& utf8) { return Utf8ToCp1250(utf8); }

std::string CurrentFolder()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// Copies into a new temporary file beside the target (never through a link
// planted at its name), then renames it into place.
bool CopyFileTo(const std::string& from, const std::string& to, bool failIfExists)
{
    struct stat st;
    if (::stat(from.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    struct stat existing;
    if (failIfExists && ::lstat(to.c_str(), &existing) == 0)
        return false;
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    std::string temp;
    const int out = CreateTempBeside(AT_FDCWD, to, temp, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    std::string bytes;
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(in);
    ok = ok && WriteAllAndSync(out, bytes) && ::fchmod(out, st.st_mode & 07777) == 0;
    ok = ::close(out) == 0 && ok;
    const int rc = !ok            ? -1
                   : failIfExists ? ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE)
                                  : ::rename(temp.c_str(), to.c_str());
    if (rc != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool MoveFileTo(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    return CopyFileTo(from, to, true) && ::unlink(from.c_str()) == 0;
}

// The archive keeps no file modes: an unpacked file gets the usual mode,
// and a program (ELF image or "#!" script) execute permission as well so
// that it can be started. Set on the open file, never through a name.
bool SetUnpackedMode(int fd)
{
    char head[4] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    const bool elf = got == 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
    const bool shebang = got >= 2 && head[0] == '#' && head[1] == '!';
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return ::fchmod(fd, (elf || shebang ? 0777 : 0666) & ~mask) == 0;
}

TMessageParam MessageParam(TScript& s, int n)
{
    TMessageParam p;
    TScriptValue v;
    if (s.GetArg(n, v)) {
        p.IsString = v.Kind == vkString;
        if (p.IsString)
            p.Str = v.Str;
        else
            p.Int = v.Int;
    }
    return p;
}

} // namespace

std::string ScriptPathToFs(const std::string& scriptPath)
{
    std::string path = Cp1250ToUtf8(scriptPath);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

bool IsSafeEntryName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

TPatcherMemory::TPatcherMemory(TPatcherScript& script, const TInstallerServices& services)
    : FScript(script), FServices(services)
{
    AddConstants();
    AddDialogBuiltins();
    AddSystemBuiltins();
    AddFileBuiltins();
}

void TPatcherMemory::AddIntConstant(const std::string& name, std::int32_t value)
{
    AppendValue(name, TScriptValue::Integer(value));
}

void TPatcherMemory::AddConstants()
{
    for (const TIntConstant& c : kConstants)
        AddIntConstant(c.Name, static_cast<std::int32_t>(static_cast<std::uint32_t>(c.Value)));
}

void TPatcherMemory::AddDialogBuiltins()
{
    AddFunction("MessageBox", [this](TScript& s, TScriptValue& r) {
        TScriptValue v;
        const std::string caption = s.GetArg(2, v) ? s.StrArg(2) : LoadResText(resInstallerCaption);
        const int type = s.GetArg(3, v) ? s.IntArg(3) : mbIconInformation;
        const std::string text = s.StrArg(1);
        if ((type & mbIconMask) == mbIconError)
            LastErrorBox = text;
        r = TScriptValue::Integer(FServices.Ui ? FServices.Ui->MessageBox(CurrentDialog, text, caption, type) : 0);
    }, 1, 3);
    AddFunction("LoadString", [](TScript& s, TScriptValue& r) {
        r = TScriptValue::String(LoadResText(s.IntArg(1)));
    }, 1, 1);
    AddFunction("LoadIcon", [](TScript& s, TScriptValue& r) {
        TScriptValue v;
        s.GetArg(1, v);
        std::int32_t id = 0;
        int handle = ihNone;
        if (ResourceId(v, id)) {
            if (id == 1)
                handle = ihInstaller;
            else if (id > 30000 && id >= ihApplication && id <= ihWinLogo)
                handle = id;
        }
        r = TScriptValue::Integer(handle);
    }, 1, 1);
    AddFunction("DialogBox", [this](TScript& s, TScriptValue& r) {
        TScriptValue v;
        s.GetArg(1, v);
        std::int32_t id = 0;
        const std::int32_t init = s.IntArg(2);
        if (!ResourceId(v, id) || !FServices.Ui)
            r = TScriptValue::Integer(-1);
        else
            r = TScriptValue::Integer(FServices.Ui->DialogBox(id, CurrentDialog, *this, init));
        // A page that could not be shown (no display): nobody installed anything.
        if (r.Int == -1)
            InstallFailed = true;
    }, 1, 2);
    AddFunction("EndDialog", [this](TScript& s, TScriptValue& r) {
        r = TScriptValue::Boolean(CurrentDialog && CurrentDialog->End(s.IntArg(1)));
    }, 0, 1);
    AddFunction("GetDlgItemText", [this](TScript& s, TScriptValue& r) {
        std::string text;
        const int id = s.IntArg(1);
        if (CurrentDialog)
            CurrentDialog->GetItemText(id, text);
        r = TScriptValue::String(text);
    }, 1, 1);
    AddFunction("SetDlgItemText", [this](TScript& s, TScriptValue& r) {
        const int id = s.IntArg(1);
        const std::string text = s.StrArg(2);
        // String 2 is the result page's failure text.
        if (text == LoadResText(resInstallFailed)) {
            InstallFailed = true;
            // Also on the error output, once, with the reason the script
            // showed: a deployment script sees why the install failed.
            if (!FailurePageSaid) {
                FailurePageSaid = true;
                std::string said = Cp1250ToUtf8(text + (LastErrorBox.empty() ? std::string() : "\n" + LastErrorBox));
                for (std::size_t at = said.find_first_of("\r\n"); at != std::string::npos;
                     at = said.find_first_of("\r\n", at)) {
                    const std::size_t end = said.find_first_not_of("\r\n", at);
                    said.replace(at, (end == std::string::npos ? said.size() : end) - at, " ");
                }
                std::cerr << "ravinst: " << said << '\n';
            }
        }
        r = TScriptValue::Boolean(CurrentDialog && CurrentDialog->SetItemText(id, text));
    }, 2, 2);
    AddFunction("GetDlgItemCheck", [this](TScript& s, TScriptValue& r) {
        const int id = s.IntArg(1);
        r = TScriptValue::Boolean(CurrentDialog && CurrentDialog->GetItemCheck(id) == csChecked);
    }, 1, 1);
    AddFunction("SetDlgItemCheck", [this](TScript& s, TScriptValue& r) {
        const int id = s.IntArg(1);
        const bool check = s.IntArg(2) != 0;
        if (CurrentDialog)
            CurrentDialog->SetItemCheck(id, check);
        r = TScriptValue::Integer(0);
    }, 2, 2);
    AddFunction("SetDlgItemIcon", [this](TScript& s, TScriptValue& r) {
        const int id = s.IntArg(1);
        const int icon = s.IntArg(2);
        r = TScriptValue::Boolean(CurrentDialog && CurrentDialog->SetItemIcon(id, icon));
    }, 2, 2);
    AddFunction("EnableDlgItem", [this](TScript& s, TScriptValue& r) {
        const int id = s.IntArg(1);
        const bool enable = s.IntArg(2) != 0;
        r = TScriptValue::Boolean(CurrentDialog && CurrentDialog->EnableItem(id, enable));
    }, 2, 2);
    AddFunction("ShowDlgItem", [this](TScript& s, TScriptValue& r) {
        const int id = s.IntArg(1);
        const bool show = s.IntArg(2) != 0;
        r = TScriptValue::Boolean(CurrentDialog && CurrentDialog->ShowItem(id, show));
    }, 2, 2);
    AddFunction("SendDlgItemMessage", [this](TScript& s, TScriptValue& r) {
        const int id = s.IntArg(1);
        const int message = s.IntArg(2);
        const TMessageParam w = MessageParam(s, 3);
        const TMessageParam l = MessageParam(s, 4);
        r = TScriptValue::Integer(CurrentDialog ? CurrentDialog->SendItemMessage(id, message, w, l) : 0);
    }, 2, 4);
}

// An ini the script cannot use gives it only a default or FALSE: the error
// output says which file (whole: the script may have changed the current
// folder) and why, once a run, however often the script asks.
void TPatcherMemory::SayIniRefusal(const std::string& file, const platform::TIniRefusal& refusal)
{
    if (refusal.error == 0)
        return;
    const std::string whole = !file.empty() && file.front() == '/' ? file : CurrentFolder() + "/" + file;
    if (FIniRefusalsSaid.insert({whole, refusal.byWrite}).second)
        std::cerr << "ravinst: " << IniRefusalText(whole, refusal) << '\n';
}

void TPatcherMemory::AddSystemBuiltins()
{
    AddFunction("ReadIni", [this](TScript& s, TScriptValue& r) {
        const std::string file = ScriptPathToFs(s.StrArg(1));
        platform::TIniRefusal refusal;
        r = TScriptValue::String(ReadIniString(file, s.StrArg(2), s.StrArg(3), s.StrArg(4), &refusal));
        SayIniRefusal(file, refusal);
    }, 3, 4);
    AddFunction("WriteIni", [this](TScript& s, TScriptValue& r) {
        const std::string file = ScriptPathToFs(s.StrArg(1));
        platform::TIniRefusal refusal;
        r = TScriptValue::Boolean(WriteIniString(file, s.StrArg(2), s.StrArg(3), s.StrArg(4), &refusal));
        SayIniRefusal(file, refusal);
    }, 4, 4);
    AddFunction("RegQueryValue", [this](TScript& s, TScriptValue& r) {
        TScriptValue result = TScriptValue::String({});
        s.GetArg(3, result);
        const std::int32_t key = s.IntArg(1);
        const QString name = Cp1250ToQString(s.StrArg(2));
        TRegValue value;
        if (FServices.Registry && FServices.Registry->QueryValue(key, name, value)) {
            if (value.Type == regDword)
                result = TScriptValue::Integer(static_cast<std::int32_t>(value.Dword));
            else
                result = TScriptValue::String(QStringToCp1250(value.Text));
        }
        r = result;
    }, 2, 3);
    AddFunction("RegSetValue", [this](TScript& s, TScriptValue& r) {
        const std::int32_t key = s.IntArg(1);
        const QString name = Cp1250ToQString(s.StrArg(2));
        TScriptValue v;
        s.GetArg(3, v);
        TRegValue value;
        if (v.Kind == vkInteger) {
            value.Type = regDword;
            value.Dword = static_cast<std::uint32_t>(v.Int);
        } else {
            value.Text = Cp1250ToQString(v.Str);
        }
        r = TScriptValue::Boolean(FServices.Registry && FServices.Registry->SetValue(key, name, value));
    }, 3, 3);
    const auto openKey = [this](bool create) {
        return [this, create](TScript& s, TScriptValue& r) {
            const std::int32_t parent = s.IntArg(1);
            const QString sub = Cp1250ToQString(s.StrArg(2));
            r = TScriptValue::Integer(FServices.Registry ? FServices.Registry->OpenKey(parent, sub, create) : 0);
        };
    };
    AddFunction("RegOpenKey", openKey(false), 2, 2);
    AddFunction("RegCreateKey", openKey(true), 2, 2);
    AddFunction("RegCloseKey", [this](TScript& s, TScriptValue& r) {
        r = TScriptValue::Boolean(FServices.Registry && FServices.Registry->CloseKey(s.IntArg(1)));
    }, 1, 1);
}

void TPatcherMemory::AddFileBuiltins()
{
    AddFunction("DirectoryExists", [](TScript& s, TScriptValue& r) {
        r = TScriptValue::Boolean(IsExistingFolder(ScriptPathToFs(s.StrArg(1))));
    }, 1, 1);
    AddFunction("CreateDirectory", [](TScript& s, TScriptValue& r) {
        r = TScriptValue::Boolean(ForceDirectories(ScriptPathToFs(s.StrArg(1))));
    }, 1, 1);
    AddFunction("SelectDirectory", [this](TScript& s, TScriptValue& r) {
        std::string folder;
        const std::string title = s.StrArg(1);
        if (!FServices.Ui || !FServices.Ui->BrowseForFolder(CurrentDialog, title, folder))
            folder.clear();
        r = TScriptValue::String(ToScript(folder));
    }, 0, 1);
    AddFunction("GetCurrentDirectory", [](TScript&, TScriptValue& r) {
        r = TScriptValue::String(ToScript(CurrentFolder()));
    }, 0, 0);
    AddFunction("SetCurrentDirectory", [](TScript& s, TScriptValue& r) {
        r = TScriptValue::Boolean(::chdir(ScriptPathToFs(s.StrArg(1)).c_str()) == 0);
    }, 1, 1);
    AddFunction("RemoveDirectory", [](TScript& s, TScriptValue& r) {
        r = TScriptValue::Boolean(::rmdir(ScriptPathToFs(s.StrArg(1)).c_str()) == 0);
    }, 1, 1);
    AddFunction("FileExists", [](TScript& s, TScriptValue& r) {
        r = TScriptValue::Boolean(IsExistingFile(ScriptPathToFs(s.StrArg(1))));
    }, 1, 1);
    AddFunction("DeleteFile", [](TScript& s, TScriptValue& r) {
        r = TScriptValue::Boolean(ForceDeleteFile(ScriptPathToFs(s.StrArg(1))));
    }, 1, 1);
    AddFunction("MoveFile", [](TScript& s, TScriptValue& r) {
        r = TScriptValue::Boolean(MoveFileTo(ScriptPathToFs(s.StrArg(1)), ScriptPathToFs(s.StrArg(2))));
    }, 2, 2);
    AddFunction("CopyFile", [](TScript& s, TScriptValue& r) {
        r = TScriptValue::Boolean(
            CopyFileTo(ScriptPathToFs(s.StrArg(1)), ScriptPathToFs(s.StrArg(2)), s.IntArg(3) != 0));
    }, 2, 3);
    AddFunction("Execute", [this](TScript& s, TScriptValue& r) {
        const std::string file = ScriptPathToFs(s.StrArg(1));
        const std::string parameters = Cp1250ToUtf8(s.StrArg(2));
        const bool hidden = s.IntArg(3) != 0;
        const bool wait = s.IntArg(4) != 0;
        r = TScriptValue::Boolean(FServices.Launcher && FServices.Launcher->ExecuteFile(file, parameters, hidden, wait));
    }, 1, 4);
    AddFunction("ArchiveFileCopy", [this](TScript& s, TScriptValue& r) { ArchiveFileCopy(s, r); }, 1, 2);
    AddFunction("ArchiveFileCount", [this](TScript&, TScriptValue& r) {
        r = TScriptValue::Integer(Unpacker ? Unpacker->Count() : 0);
    }, 0, 0);
    AddFunction("ArchiveFileName", [this](TScript& s, TScriptValue& r) {
        const std::int32_t index = s.IntArg(1);
        r = TScriptValue::String({});
        if (Unpacker && index >= 0 && index < Unpacker->Count())
            r.Str = Unpacker->File(index).Name;
    }, 1, 1);
}

// An entry copied under its own name must stay below the current folder; a
// target the script names itself is the script's decision. A file that does
// not unpack completely is removed rather than left truncated.
void TPatcherMemory::ArchiveFileCopy(TScript& s, TScriptValue& r)
{
    r = TScriptValue::Boolean(false);
    const std::int32_t index = s.IntArg(1);
    std::string target = s.StrArg(2);
    if (!Unpacker || index < 0 || index >= Unpacker->Count())
        return;
    const TZLibPackedFile& entry = Unpacker->File(index);
    const bool ownName = target.empty();
    if (ownName) {
        if (!IsSafeEntryName(entry.Name))
            return;
        target = entry.Name;
    }
    const std::string path = ScriptPathToFs(target);
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty())
        return;
    // Every step works inside this folder. An entry's own folders must not
    // pass a link (sub/ leading out of the install folder): the entry is
    // refused and the user told; a folder the script names is its own choice.
    const int dir = ownName ? OpenFolderWithoutLinks(folder)
                            : ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        if (ownName && errno == ELOOP && FServices.Ui)
            FServices.Ui->MessageBox(CurrentDialog, LoadResText(resEntryThroughLink) + entry.Name,
                                     LoadResText(resInstallerCaption), mbIconError);
        return;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closeDir{dir};
    // An existing target (or a link in its place, deleted itself) goes first.
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode) &&
        ::unlinkat(dir, name.c_str(), 0) != 0)
        return;
    std::string temp;
    const int fd = CreateTempBeside(dir, name, temp, 0600);
    if (fd < 0) {
        // Someone holds every name the entry could be unpacked under: the
        // module is not installed whole, and the user must know it.
        if (errno == EEXIST) {
            InstallFailed = true;
            if (FServices.Ui)
                FServices.Ui->MessageBox(CurrentDialog, LoadResText(resEntryNoTempName) + entry.Name,
                                         LoadResText(resInstallerCaption), mbIconError);
        }
        return;
    }
    int code = aeUncompress;
    try {
        THandleStream out(fd);
        code = entry.Extract(&out);
    } catch (...) {
        code = aeUncompress;
    }
    bool ok = code == aeOk && SetUnpackedMode(fd) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
        ::unlinkat(dir, temp.c_str(), 0);
        return;
    }
    r = TScriptValue::Boolean(true);
}

void TPatcherMemory::Dispatch(int event, std::int32_t wParam, std::int32_t lParam)
{
    SetValue("MESSAGE", TScriptValue::Integer(event & 0xFF));
    SetValue("WPARAM", TScriptValue::Integer(wParam));
    SetValue("LPARAM", TScriptValue::Integer(lParam));

    TParser* kept = FScript.Parser;
    TParser parser(ScriptText);
    FScript.Parser = &parser;
    try {
        const bool ok = Dispatched ? FScript.Run(rmExecute) : FScript.CheckAndRun();
        if (!ok) {
            InstallFailed = true;
            int line = 0, column = 0;
            parser.GetLineCol(line, column);
            const std::string message = LoadResText(resScriptFailed) + "\r\nRiadok " + std::to_string(line) +
                                        Utf8ToCp1250(", pozícia ") + std::to_string(column) + ": " +
                                        FScript.ErrorText;
            if (FServices.Ui)
                FServices.Ui->MessageBox(CurrentDialog, message, LoadResText(resInstallerCaption), mbIconError);
        }
    } catch (...) {
        InstallFailed = true;
        if (FServices.Ui)
            ShowInstallError(*FServices.Ui, LoadResText(resInstallException), {});
    }
    FScript.Parser = kept;
    Dispatched = true;
}

void TPatcherMemory::PushDialog(TInstallerDialog* dialog)
{
    DialogStack.push_back(CurrentDialog);
    CurrentDialog = dialog;
}

void TPatcherMemory::PopDialog()
{
    if (DialogStack.empty()) {
        CurrentDialog = nullptr;
        return;
    }
    CurrentDialog = DialogStack.back();
    DialogStack.pop_back();
}

void TPatcherMemory::DialogInit(TInstallerDialog& dialog, std::int32_t initParam)
{
    PushDialog(&dialog);
    Dispatch(evInitDialog, 0, initParam);
}

void TPatcherMemory::DialogCommand(TInstallerDialog&, int id, int notifyCode)
{
    Dispatch(evCommand, id & 0xFFFF, notifyCode & 0xFFFF);
}

void TPatcherMemory::DialogClose(TInstallerDialog&)
{
    Dispatch(evClose, 0, 0);
}

void TPatcherMemory::DialogDestroyed(TInstallerDialog&)
{
    PopDialog();
    Dispatch(evDestroyed, 0, 0);
}

bool TPatcherMemory::DialogColour(int& sysColourIndex)
{
    const int index = IndexOfValue("COLORDLG");
    std::int32_t n = 0;
    if (index < 0 || !TScript::TryValueToInt(ValueAt(index), n))
        return false;
    sysColourIndex = n;
    return true;
}

TPatcherScript::TPatcherScript(const TInstallerServices& services)
    : FMemory(std::make_unique<TPatcherMemory>(*this, services))
{
    Library = FMemory.get();
}

TPatcherScript::~TPatcherScript() = default;

} // namespace installer
