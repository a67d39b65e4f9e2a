#pragma once
// The registry as the install script sees it: the four roots, keys below
// them (names without regard to case), string and number values. Kept in one
// file in the user's configuration folder; every change rewrites the file
// through a temporary file.
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace installer {

enum TRegRoot : std::uint32_t {
    HKEY_CLASSES_ROOT_ = 0x80000000u,
    HKEY_CURRENT_USER_ = 0x80000001u,
    HKEY_LOCAL_MACHINE_ = 0x80000002u,
    HKEY_USERS_ = 0x80000003u,
};

enum TRegType : int { regSz = 1, regDword = 4 };

struct TRegValue {
    int Type = regSz;
    QString Text;
    std::uint32_t Dword = 0;
};

class TRegistryStore {
public:
    // The default file: "Ravinst/registry.json" in the user's configuration folder.
    static QString DefaultFile();
    explicit TRegistryStore(QString fileName = DefaultFile());
    ~TRegistryStore();

    // A root handle or an open key below which sub names the key ("\"
    // between levels). The new handle, or 0.
    std::int32_t OpenKey(std::int32_t parent, const QString& sub, bool create);
    bool CloseKey(std::int32_t handle);
    bool QueryValue(std::int32_t handle, const QString& name, TRegValue& value) const;
    bool SetValue(std::int32_t handle, const QString& name, const TRegValue& value);

private:
    struct TKey {
        QString Name;
        std::vector<std::unique_ptr<TKey>> Keys;
        std::vector<std::pair<QString, TRegValue>> Values;
    };
    TKey* KeyOf(std::int32_t handle) const;
    bool Load();
    bool Save() const;

    QString FFileName;
    // A file that exists but cannot be read is never overwritten.
    bool FUnreadable = false;
    std::vector<std::unique_ptr<TKey>> FRoots;
    std::map<std::int32_t, TKey*> FHandles;
    std::int32_t FNextHandle = 0x100;
};

} // namespace installer
