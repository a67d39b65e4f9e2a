// Running the built `lumo` as the shop's accounting product runs it: its
// data folders point into a test's own folder, a request file is handed to
// it on the command line, and the answer it delivers is read back.
#pragma once

#include "common/TestFiles.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTcpSocket>

#include <initializer_list>
#include <memory>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace programtest {

using testfiles::ReadFile;

// A request of the given type from Ledra in its windows-1250 envelope; `lineEnd` follows the XML
// declaration and the closing element.
std::string RequestText(const std::string& type, const std::string& data,
                        const std::string& responseFileName = "answer.ars", const std::string& lineEnd = "");

// The environment of the program: the machine's and the user's data folders lie in `root`, no display.
QProcessEnvironment ProgramEnvironment(const QString& root);

// The program's own folder below `root` ("<root>/Lumo/") with its input, output and temporary folders
// and any further folders named; returns it.
std::string MakeProgramFolders(const std::string& root, std::initializer_list<const char*> more = {});

struct TRunOptions {
    int waitMs = 60000;
    std::vector<std::pair<QString, QString>> environment;  // added to the program's environment
    std::string* errorOutput = nullptr;                    // given: receives what the program wrote there
    std::string workingFolder;                             // given: the program is started there
    std::uint64_t dataLimitBytes = 0;                      // given: the program's data may not grow past it
};

// Runs `lumo <requestFile>` until it ends (a test failure when it does not end in time or ends with an
// error) and returns the answer file it delivered.
std::string RunOnRequestFile(const std::string& program, const std::string& root, const std::string& requestFile,
                             const std::string& answerFile, const TRunOptions& options = {});

// The machine's four folders of a configuration written by hand, as Lumo
// writes them for the base folder `base` ("<root>/Lumo/"); without them the
// folders take these same defaults. A folder given before these counts (the
// first of a name is read).
inline std::string CfgFolders(const std::string& base)
{
    return "<dirIn>" + base + "Data/In/</dirIn><dirOut>" + base + "Data/Out/</dirOut><dirTmp>" + base +
           "Tmp/</dirTmp><dirArchive>" + base + "Data/Archive/</dirArchive>";
}

// True once `process` has ended, within `ms` or already: the end of a program
// that ended while the test ran the event loop (waiting for an answer, say)
// has been handled there, and waitForFinished is false for it.
bool Ended(QProcess& process, int ms);

// Over TCP/IP, on the loopback: Lumo is ready once its port takes
// connections (true when it did within `ms`); a new client that sent
// `bytes`; and what came on a client's connection until the answer's end
// (</lumo>) or the connection's, as sent (windows-1250).
bool WaitUntilListening(quint16 port, int ms = 30000);
std::unique_ptr<QTcpSocket> SendOnNewConnection(quint16 port, const std::string& bytes);
std::string AnswerOn(QTcpSocket& client, int ms = 30000);

// The whole line of a program's error output that holds `what`; empty when none does.
std::string LineWith(const std::string& log, const std::string& what);

}  // namespace programtest
