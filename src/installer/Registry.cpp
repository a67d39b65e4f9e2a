/*
 * Keeps a registry as a tree of keys in memory and mirrors it to one JSON file. The constructor
 * makes the four roots and loads the file into them. OpenKey walks or builds a path and hands out
 * a number, which the value methods turn back into a key through KeyOf. Changes are made in memory
 * and then written by Save as a whole tree. Keys are never removed and each is held by its own
 * unique_ptr, so the plain pointers in the handle table stay valid while the tree grows.
 */
#include "installer/Registry.h"

#include "installer/System.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <array>
#include <functional>

namespace installer {
namespace {

// The order must follow TRegRoot, because KeyOf uses the distance from the first root as the
// index: 0x80000002 gives 2, HKEY_LOCAL_MACHINE.
constexpr std::array<const char*, 4> kRootNames = {
    "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"};

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QString TRegistryStore::DefaultFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Ravinst/registry.json";
}

TRegistryStore::TRegistryStore(QString fileName) : FFileName(std::move(fileName))
{
    for (const char* name : kRootNames) {
        auto root = std::make_unique<TKey>();
        root->Name = QString::fromLatin1(name);
        FRoots.push_back(std::move(root));
    }
    // A missing file is a normal first start with empty roots. Only a file that exists and fails
    // to load sets the flag, which makes Save refuse.
    FUnreadable = QFileInfo::exists(FFileName) && !Load();
}

TRegistryStore::~TRegistryStore() = default;

TRegistryStore::TKey* TRegistryStore::KeyOf(std::int32_t handle) const
{
    // Root handles have the top bit set and are negative as signed numbers, so the range is
    // compared unsigned.
    const auto raw = static_cast<std::uint32_t>(handle);
    if (raw >= HKEY_CLASSES_ROOT_ && raw <= HKEY_USERS_)
        return FRoots[raw - HKEY_CLASSES_ROOT_].get();
    const auto it = FHandles.find(handle);
    return it == FHandles.end() ? nullptr : it->second;
}

std::int32_t TRegistryStore::OpenKey(std::int32_t parent, const QString& sub, bool create)
{
    TKey* key = KeyOf(parent);
    if (!key)
        return 0;
    bool created = false;
    // Empty parts are skipped, so a leading, doubled or trailing separator does no harm, and an
    // empty sub gives a new handle to the parent itself.
    for (const QString& part : sub.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        TKey* next = nullptr;
        for (auto& child : key->Keys)
            if (SameName(child->Name, part))
                next = child.get();
        if (!next) {
            if (!create)
                return 0;
            auto child = std::make_unique<TKey>();
            child->Name = part;
            next = child.get();
            key->Keys.push_back(std::move(child));
            created = true;
        }
        key = next;
    }
    // Written once for the whole path, and only if a key was added; plain opening never touches
    // the file.
    if (created && !Save())
        return 0;
    const std::int32_t handle = FNextHandle;
    // Each opening gets its own number, 0x100, then 0x104, even for the same key, so closing one
    // handle leaves the others usable.
    FNextHandle += 4;
    FHandles[handle] = key;
    return handle;
}

bool TRegistryStore::CloseKey(std::int32_t handle)
{
    const auto raw = static_cast<std::uint32_t>(handle);
    // Roots are not in FHandles, so closing one succeeds without effect. Closing another handle
    // twice fails the second time.
    if (raw >= HKEY_CLASSES_ROOT_ && raw <= HKEY_USERS_)
        return true;
    return FHandles.erase(handle) > 0;
}

bool TRegistryStore::QueryValue(std::int32_t handle, const QString& name, TRegValue& value) const
{
    const TKey* key = KeyOf(handle);
    if (!key)
        return false;
    for (const auto& [valueName, stored] : key->Values) {
        if (SameName(valueName, name)) {
            value = stored;
            return true;
        }
    }
    return false;
}

bool TRegistryStore::SetValue(std::int32_t handle, const QString& name, const TRegValue& value)
{
    TKey* key = KeyOf(handle);
    if (!key)
        return false;
    bool found = false;
    for (auto& [valueName, stored] : key->Values) {
        // A match replaces the type and data but keeps the stored spelling of the name.
        if (SameName(valueName, name)) {
            stored = value;
            found = true;
        }
    }
    if (!found)
        key->Values.emplace_back(name, value);
    return Save();
}

namespace {

QJsonObject KeyToJson(const QString& name, const std::vector<std::pair<QString, TRegValue>>& values, const QJsonArray& keys)
{
    QJsonArray jsonValues;
    for (const auto& [valueName, value] : values) {
        QJsonObject v;
        v["name"] = valueName;
        if (value.Type == regDword) {
            v["type"] = "dword";
            // Widened to 64 bits so that 0xFFFFFFFF is written as 4294967295 and not as -1.
            v["data"] = static_cast<qint64>(value.Dword);
        } else {
            v["type"] = "sz";
            v["data"] = value.Text;
        }
        jsonValues.append(v);
    }
    QJsonObject o;
    o["name"] = name;
    o["values"] = jsonValues;
    o["keys"] = keys;
    return o;
}

} // namespace

bool TRegistryStore::Save() const
{
    if (FUnreadable)
        return false;
    // A std::function, because the lambda has to call itself for the child keys.
    std::function<QJsonObject(const TKey&)> toJson = [&](const TKey& key) {
        QJsonArray keys;
        for (const auto& child : key.Keys)
            keys.append(toJson(*child));
        return KeyToJson(key.Name, key.Values, keys);
    };
    QJsonArray roots;
    for (const auto& root : FRoots)
        roots.append(toJson(*root));
    QDir().mkpath(QFileInfo(FFileName).absolutePath());
    // Every write and the flush are checked before the new store replaces the
    // old one: a full disk leaves the old store, never a short one.
    const QByteArray text = QJsonDocument(roots).toJson();
    return ReplaceFileContents(QFile::encodeName(FFileName).toStdString(), text.toStdString());
}

bool TRegistryStore::Load()
{
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isArray())
        return false;
    std::function<void(TKey&, const QJsonObject&)> fromJson = [&](TKey& key, const QJsonObject& o) {
        for (const QJsonValue& v : o["values"].toArray()) {
            const QJsonObject vo = v.toObject();
            TRegValue value;
            if (vo["type"].toString() == QLatin1String("dword")) {
                value.Type = regDword;
                value.Dword = static_cast<std::uint32_t>(vo["data"].toInteger());
            } else {
                // Any type other than "dword" is loaded as text; Type then keeps its default,
                // regSz.
                value.Text = vo["data"].toString();
            }
            key.Values.emplace_back(vo["name"].toString(), value);
        }
        for (const QJsonValue& k : o["keys"].toArray()) {
            auto child = std::make_unique<TKey>();
            child->Name = k.toObject()["name"].toString();
            fromJson(*child, k.toObject());
            key.Keys.push_back(std::move(child));
        }
    };
    for (const QJsonValue& r : doc.array()) {
        const QJsonObject ro = r.toObject();
        // Roots are matched by name, not position, and an entry with an unknown name is skipped.
        for (auto& root : FRoots)
            if (SameName(root->Name, ro["name"].toString()))
                fromJson(*root, ro);
    }
    return true;
}

} // namespace installer
