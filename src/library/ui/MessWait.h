#pragma once
// The wait window "Pracuji ..." around a long operation with a device.
#include "library/ui/ProgressCtrl.h"
#include <functional>
#include <memory>
#include <string>

using TWaitHandle = std::unique_ptr<TProgressCtrl>;

// Shows the wait window with msg and returns at once; the caller goes on
// working while the program's other windows are disabled. A window that wait
// still holds is closed first. count > 0 shows a progress bar of count steps
// instead of the turning wheel.
// With onCancel, "Přerušit" is enabled and calls it.
void StartWait(TWaitHandle& wait, const std::string& msg, int count = 0, bool unused = true,
               bool cancelEnabled = false, std::function<void()> onCancel = {});
// Closes the window and empties wait; nothing when wait is empty.
void StopWait(TWaitHandle& wait);
