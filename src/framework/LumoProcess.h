#pragma once
// Starting a vendor's program and waiting for its end. The program gets an
// argument list (never a shell), and the wait is bounded: a vendor program
// that hangs must not hang the engine with it.
#include <string>
#include <vector>

inline constexpr int DefaultRunTimeoutMs = 10 * 60 * 1000;

// 0 when the program could not be started (`startFailure`, when given, gets
// the system's reason); 1 when it ended; -1 when it did not end within the
// time and was stopped. The wait runs on the program clock and keeps the
// event loop running where pumping is on; a wait the user ends
// (platform::WaitCancelled) stops the program and passes on.
int RunAndWait(const std::string& program, const std::vector<std::string>& arguments, bool hidden,
               int timeoutMs = DefaultRunTimeoutMs, std::string* startFailure = nullptr);
