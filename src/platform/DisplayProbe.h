#pragma once
// Whether an X server answers on a display, asked before the GUI starts:
// Qt ends the whole program when it cannot open the display it is told to use.
#include <string>

namespace platform {

// A platform chosen with QT_QPA_PLATFORM (set and not empty).
bool QtPlatformChosen();
// Neither DISPLAY nor WAYLAND_DISPLAY names a display: unset, or set but
// empty (Qt would end the program trying to open "no" display).
bool NoDisplayNamed();
// The display named by DISPLAY, when Qt would go to an X server for its
// windows (no Wayland session and no platform chosen by QT_QPA_PLATFORM);
// empty otherwise.
std::string XDisplayToProbe();
// True when an X server accepts a connection on `display` (authorisation
// included), or when that cannot be asked here.
bool XDisplayAnswers(const std::string& display);

}  // namespace platform
