#pragma once
// What a hardware instance talks to and why a connection test failed, in the
// words of the device dialogs ("Identifikace HW"), shared by every family.
#include <cstdint>
#include <string>
#include <type_traits>

namespace devcommon {

// "Port COM1 (/dev/ttyUSB0), 9600 Bd": the port, the device it opens, the speed.
std::string SerialConnectionText(const std::string& portName, std::uint8_t baudOrdinal);
// "Položka „Cesta fpc_req.txt“ není vyplněna.": a path or folder field left empty.
std::string EmptyFieldText(const std::string& caption);
// "Položka „Cesta fpc_req.txt“ uvádí složku /x, ne soubor.": a file field naming a folder.
std::string FolderNotFileText(const std::string& caption, const std::string& folder);
// "Složka /x neexistuje." / "Soubor /x neexistuje.": a folder or file that is missing.
// A folder on a share that is cut (its client answers ENOTCONN) or not
// mounted (a mount point of the mount table with nothing mounted) is not
// missing: "Složka /x leží na sdílené složce /mnt/p (fuse.sshfs), která
// není připojena (Transport endpoint is not connected): odpojte ji ... a
// připojte znovu, pak požadavek pošlete znovu."
std::string MissingFolderText(const std::string& folder);
std::string MissingFileText(const std::string& file);
// "<who> neodpověděl do 20000 ms" (the caller ends the sentence).
std::string NoAnswerText(const std::string& who, std::int32_t waitMs);

// Why a connection test's talk (on the shared talk layer) failed, from what
// it recorded: a command sent and not answered (CONNECT first, where the
// protocol has one) is the device's `silence`; else the first failed
// command's own report, the talk's, or `unusable`. Empty when no command
// failed: the talk's report then says it.
template <class Talk>
std::string TalkFailureText(const Talk& talk, const std::string& silence, const std::string& unusable)
{
    std::string why;
    const auto failed = [&](const auto& command) {
        using TResult = std::remove_cvref_t<decltype(command.Result)>;
        if (command.Result == TResult::ok)
            return false;
        // Not sent: the port itself failed, which the reports say.
        if (command.Result != TResult::notSent && command.Received.empty())
            why = silence;
        else if (!command.Report.empty())
            why = command.Report;
        else
            why = !talk.Report.empty() ? talk.Report : unusable;
        return true;
    };
    if constexpr (requires { talk.ConnectItem(); }) {
        const auto* connect = talk.ConnectItem();
        using TResult = std::remove_cvref_t<decltype(connect->Result)>;
        if (connect && connect->Result != TResult::notSent && failed(*connect))
            return why;
    }
    for (int i = 0; i < talk.Count(); ++i)
        if (failed(talk.Items(i)))
            return why;
    return talk.Report;
}

// A register's (or a printer's: `device` "Tiskárna") connection test that
// did not succeed: what its talk (if one ran) recorded, else the device's
// silence within `waitMs`.
template <class Talk>
std::string RegisterTalkFailureText(const Talk* talk, std::int32_t waitMs, const std::string& device = "Pokladna")
{
    const std::string silence = device + " neodpověděla do " + std::to_string(waitMs) + " ms.";
    const std::string why = talk ? TalkFailureText(*talk, silence, device + " nedala použitelnou odpověď.") : std::string();
    return why.empty() ? silence : why;
}

}  // namespace devcommon
