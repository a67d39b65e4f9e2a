#pragma once
// The three states the tray shows: stopped, running, processing a request.
#include <QIcon>

enum class TLumoTrayState { Stopped = 0, Running = 1, Processing = 2 };

// Drawn, not loaded: a disc in the state's colour with the program's
// initial, readable on light and dark panels alike. Each state's icon is
// drawn once, on first use; the state changes twice for every request, and
// drawing it again each time cost a fifth of the engine's time.
const QIcon& LumoTrayIcon(TLumoTrayState state);
