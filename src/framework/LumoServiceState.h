#pragma once
// The state of a system service by name, as the starter service check needs
// it: 4 running; 1 stopped, 2 starting, 3 stopping; 0 when it cannot be
// told (no service manager, a remote machine, an unknown state).
#include <string>

inline constexpr int ServiceStateRunning = 4;

int GetServiceState(const std::string& machineName, const std::string& serviceName);
