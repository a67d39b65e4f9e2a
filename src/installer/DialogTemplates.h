#pragma once
// The installer's three dialog pages as data: control ids, kinds, positions
// in dialog units and captions. The Qt dialogs are built from this table and
// tests drive pages modelled on it.
#include <span>

namespace installer {

enum class TControlKind { Bitmap, Icon, Text, Button, Edit };

struct TDialogControl {
    int Id; // -1: a static without id
    TControlKind Kind;
    int X, Y, Width, Height;
    const char* Text; // UTF-8
    bool Default = false;
    bool Disabled = false;
};

struct TDialogTemplate {
    int Id;
    const char* Title; // UTF-8
    int Width, Height;
    std::span<const TDialogControl> Controls;
};

inline constexpr int kBannerBitmapId = 901;
inline constexpr int kInstallerIconId = 1;
// The page's cancel button ("Zrušiť"; on the result page the enabled one is
// "Dokončiť", finishing being handled like cancelling).
inline constexpr int kCancelButtonId = 280;

// nullptr when the installer has no such page.
const TDialogTemplate* FindDialogTemplate(int id);

} // namespace installer
