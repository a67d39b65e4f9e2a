#include "platform/DisplayProbe.h"

#include <cstdlib>
#include <dlfcn.h>

namespace platform {

namespace {

bool Named(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

}  // namespace

bool QtPlatformChosen()
{
    return Named("QT_QPA_PLATFORM");
}

bool NoDisplayNamed()
{
    return !Named("DISPLAY") && !Named("WAYLAND_DISPLAY");
}

std::string XDisplayToProbe()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* display = std::getenv("DISPLAY");
    if ((platform && *platform) || (wayland && *wayland) || !display || !*display)
        return {};
    return display;
}

bool XDisplayAnswers(const std::string& display)
{
    // The same library Qt's X11 platform talks through, asked the same way.
    void* xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb)
        return true;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    const auto connect = reinterpret_cast<Connect>(::dlsym(xcb, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(::dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(::dlsym(xcb, "xcb_disconnect"));
    bool answers = true;
    if (connect && hasError && disconnect) {
        void* connection = connect(display.c_str(), nullptr);
        answers = connection && hasError(connection) == 0;
        if (connection)
            disconnect(connection);
    }
    ::dlclose(xcb);
    return answers;
}

}  // namespace platform
