#include "SimFamilies.h"

#include "sim/EERegisterSim.h"
#include "sim/EFoxProFisSim.h"
#include "sim/ETRegisterSim.h"
#include "sim/EkETRegisterSim.h"
#include "sim/FT4000PrinterSim.h"
#include "sim/FakeFPConnector.h"
#include "sim/FakeFT4000VendorProgram.h"
#include "sim/FakePegasServer.h"
#include "sim/FiPRegisterSim.h"

#include "platform/SafeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace simtool {

namespace {

const std::string AnySpeed = "kterákoli z nabízených";

// A serial device of type T, started with `setup`.
template <class T>
TRunningSim Serial(std::string what, std::vector<TSimField> before, const TSimPlace& place,
                   std::function<void(T&)> setup = {})
{
    auto device = std::make_shared<T>();
    if (setup)
        setup(*device);
    TRunningSim running;
    running.line = device.get();
    running.keep = device;
    running.what = std::move(what);
    running.fields = std::move(before);
    running.fields.push_back({"Port", place.portName});
    running.fields.push_back({"Rychlost", AnySpeed});
    return running;
}

// The FM4000 or eFT4000 printer on its serial line: it answers the status
// as given, and the document state with its count of documents, which a
// document moves on by one as the printer's own numbers do.
TRunningSim FT4000Printer(const std::string& what, const std::string& status,
                          std::function<std::string(int documents)> documentState, const TSimPlace& place)
{
    return Serial<sim::TFT4000PrinterSim>(what, {{"Typ komunikace", "COM port"}}, place,
                                          [status, documentState](sim::TFT4000PrinterSim& printer) {
                                              printer.SetDefaultReply(sim::TFT4000PrinterSim::StatusCommand, {status});
                                              printer.CountDocuments(documentState);
                                          });
}

// The printer vendor's program of the FM4000 and eFT4000 in file mode.
TRunningSim FT4000Vendor(const std::string& what, const sim::TFakeVendorBehaviour& behaviour, const TSimPlace& place)
{
    const std::string requests = place.folder + "blocek/";
    const std::string answers = place.folder + "info/";
    fs::create_directories(requests);
    fs::create_directories(answers);
    auto vendor = std::make_shared<sim::TFakeFT4000VendorProgram>(requests, answers, behaviour);
    vendor->SetCounters(100, 10);
    TRunningSim running;
    running.keep = vendor;
    running.what = what;
    running.fields = {{"Typ komunikace", "souborová"}, {"Cesta blocek.txt", requests}, {"Cesta info adresář", answers}};
    return running;
}

// The tables a EuroEk register holds from its installation on, which
// "Identifikace HW" reads into the dialog: its price rounding and its four
// VAT levels (the rates of the README's sale, taxed), and its tax print.
void EuroEkRegisterTables(sim::TEkETRegisterSim& reg)
{
    reg.SetRecord("PRICECONFIG", "1", {{"UNITPRICE_SCALE", "2"}, {"PRICE_ROUNDTYPE", "0"}, {"PRICE_ROUNDPLACE", "2"}});
    const char* const rates[] = {"20", "10", "0", "0"};
    const char* const types[] = {"1", "1", "0", "0"};
    for (int i = 0; i < 4; ++i)
        reg.SetRecord("TAXGROUP", std::to_string(i + 1), {{"TAXGROUP_RATE", rates[i]}, {"TAXGROUP_TYPE", types[i]}});
    reg.SetRecord("TAXSETTING", "1", {{"TAX_PRINT", "1"}});
}

// The mark that a simulator runs: a shared lock on a file of its folder,
// held while it lives. The system lets it go when the process ends, also
// when it is killed, so a program it leaves behind can tell.
class TRunningMark {
public:
    explicit TRunningMark(const std::string& file)
    {
        fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0)
            throw std::runtime_error(file + ": " + std::strerror(errno));
        int locked = 0;
        while ((locked = ::flock(fd_, LOCK_SH)) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            const std::string reason = std::strerror(errno);
            ::close(fd_);
            throw std::runtime_error(file + ": " + reason);
        }
    }
    ~TRunningMark() { ::close(fd_); }
    TRunningMark(const TRunningMark&) = delete;
    TRunningMark& operator=(const TRunningMark&) = delete;

private:
    int fd_ = -1;
};

// The stand-in for VeriFi is a program that Lumo starts for every document;
// a script in the type's folder starts it with that folder as its own. Lumo
// keeps starting the script after lumo-sim has ended: the stand-in then
// sees no simulator holding the mark and answers nothing, as VeriFi does
// with its printer switched off.
TRunningSim VeriFi(const TSimPlace& place)
{
    fs::create_directories(place.folder);
    const std::string mark = place.folder + "lumo-sim.lck";
    auto runningMark = std::make_shared<TRunningMark>(mark);
    const std::string script = place.folder + "VeriFi.sh";
    const std::string text = "#!/bin/sh\n"
                             "# Stands in for VeriFi.exe; once lumo-sim has ended, the printer is off.\n"
                             "FAKE_VERIFI_DIR=" + ShellQuoted(place.folder) + " FAKE_VERIFI_SIMULATOR_MARK=" +
                             ShellQuoted(mark) + " exec " + ShellQuoted(LUMO_SIM_FAKE_VERIFI) + " \"$@\"\n";
    std::string error;
    if (!platform::SafeWriteFile(script, text, &error, 0755, platform::SafeSync::Nothing))
        throw std::runtime_error(error);
    fs::permissions(script,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec);
    TRunningSim running;
    running.keep = runningMark;
    running.what = "tiskový manažer VeriFi (tiskárna EFox)";
    running.fields = {{"Typ komunikace", "VeriFi (tisk. manažer)"}, {"Cesta VeriFi.exe", script}};
    return running;
}

std::vector<TSimFamily> MakeFamilies()
{
    using sim::TFT4000PrinterSim;
    std::vector<TSimFamily> families;
    families.push_back({"ft4000", "FT4000 (Varos)", true, [](const TSimPlace& place) {
                            return FT4000Printer(
                                "tiskárna FM4000", TFT4000PrinterSim::FT4000Status(12345678),
                                [](int documents) {
                                    // The number of the last receipt, then of the last Z report.
                                    return TFT4000PrinterSim::InfoFileAnswer(
                                        23, {"FT1", std::to_string(41 + documents), std::to_string(7 + documents)});
                                },
                                place);
                        }});
    families.push_back({"eft4000", "eFT4000/eFT5000 (Varos)", true, [](const TSimPlace& place) {
                            return FT4000Printer(
                                "tiskárna eFT4000", TFT4000PrinterSim::EFT4000Status('\x06', 12345678),
                                [](int documents) {
                                    // The state, the eKasa ids (UID, OKP) and the number of the last document.
                                    char number[24];
                                    std::snprintf(number, sizeof number, "ABCDEF%05d", 9 + documents);
                                    const std::string n = std::to_string(1 + documents);
                                    return TFT4000PrinterSim::InfoFileAnswer(17, {"0", "O-" + n, "OKP-" + n, number});
                                },
                                place);
                        }});
    families.push_back({"efox-profis", "EFox (Elcom)", true, [](const TSimPlace& place) {
                            return Serial<sim::TEFoxProFisSim>("tiskárna EFox (ProFis)",
                                                               {{"Typ komunikace", "ProFis (COM port)"}}, place);
                        }});
    families.push_back({"fiskalpro", "FiskalPRO (A3 Soft)", true, [](const TSimPlace& place) {
                            return Serial<sim::TFiPRegisterSim>("pokladna FiskalPro", {}, place);
                        }});
    families.push_back({"euroek", "Euro (eKasa) (Elcom)", true, [](const TSimPlace& place) {
                            return Serial<sim::TEkETRegisterSim>("pokladna EuroEk", {{"Typ", "Euro 50 Mini"}}, place,
                                                                 EuroEkRegisterTables);
                        }});
    families.push_back({"euro-ee", "Euro (Elcom)", true, [](const TSimPlace& place) {
                            return Serial<sim::TEERegisterSim>(
                                "pokladna Euro (protokol EE)", {{"Typ", "Euro-100T model F"}, {"Číslo", "1"}}, place,
                                [](sim::TEERegisterSim& reg) { reg.SetIdentity('C', 1); });
                        }});
    families.push_back({"euro-et", "Euro (Elcom)", true, [](const TSimPlace& place) {
                            return Serial<sim::TETRegisterSim>("pokladna Euro (protokol ET)",
                                                               {{"Typ", "Euro-50T Mini"}}, place);
                        }});
    families.push_back({"ft4000-file", "FT4000 (Varos)", false, [](const TSimPlace& place) {
                            sim::TFakeVendorBehaviour behaviour;
                            behaviour.infoText = "101\r\n";
                            return FT4000Vendor("program výrobce tiskárny FM4000", behaviour, place);
                        }});
    families.push_back({"eft4000-file", "eFT4000/eFT5000 (Varos)", false, [](const TSimPlace& place) {
                            return FT4000Vendor("program výrobce tiskárny eFT4000", {}, place);
                        }});
    families.push_back({"efox-verifi", "EFox (Elcom)", false, [](const TSimPlace& place) { return VeriFi(place); }});
    families.push_back({"fpt88", "UPOS FP (UPOS)", false, [](const TSimPlace& place) {
                            fs::create_directories(place.folder);
                            const std::string request = place.folder + "fpc_req.txt";
                            const std::string answer = place.folder + "fpc_resp.txt";
                            TRunningSim running;
                            running.keep = std::make_shared<sim::TFakeFPConnector>(request, answer);
                            running.what = "program FPConnector (tiskárna FPT88)";
                            running.fields = {{"Cesta fpc_req.txt", request}, {"Cesta fpc_resp.txt", answer}};
                            return running;
                        }});
    families.push_back({"pegasfm06", "Pegas FM06 (BOWA)", false, [](const TSimPlace& place) {
                            const std::string in = place.folder + "in/";
                            const std::string out = place.folder + "out/";
                            fs::create_directories(in);
                            fs::create_directories(out);
                            TRunningSim running;
                            running.keep = std::make_shared<sim::TFakePegasServer>(in, out);
                            running.what = "program PegasServer (tiskárna PegasFM06)";
                            running.fields = {{"Id zařízení", "1"}, {"Vstupní adresář", in}, {"Výstupní adresář", out}};
                            return running;
                        }});
    return families;
}

}  // namespace

const std::vector<TSimFamily>& SimFamilies()
{
    static const std::vector<TSimFamily> families = MakeFamilies();
    return families;
}

const TSimFamily* FindSimFamily(const std::string& name)
{
    for (const auto& family : SimFamilies())
        if (family.name == name)
            return &family;
    return nullptr;
}

std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

}  // namespace simtool
