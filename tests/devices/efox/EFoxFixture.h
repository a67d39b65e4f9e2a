/*
 * Gives driver tests a ready configuration in a temporary directory and short ways to build and
 * inspect requests. A test first adjusts the instance or adds tenders, then calls Build, which
 * lets the driver turn an operation into a request for the chosen mode. The talk inside that
 * request can then be compared as text through Wire or Mnemonics. The driver keeps a pointer to
 * the configuration, so both live in the fixture for the whole test.
 */
#pragma once
// A configuration with the caller LEDRA printing on the EFox instance PRN,
// and the driver, as the engine has them while it serves a request.
#include "devices/efox/FisRetail.h"
#include "devices/efox/LumoEFoxHwInstance.h"
#include "devices/efox/LumoEFoxSupportedHw.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoCaller.h"
#include "framework/LumoCfg.h"
#include "framework/VersionCtrl.h"
#include "posa/POSARequest.h"
#include "common/LumoProgramCfg.h"
#include "common/TestFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace efoxtest {

// Raw currency counts ten-thousandths. The cast cuts toward zero, so a half is added away from
// zero first: 1.25 gives 12500.5 and then 12500, and -1.25 gives -12500.
inline Currency Money(double value)
{
    return Currency::fromRaw(static_cast<std::int64_t>(value * 10000 + (value < 0 ? -0.5 : 0.5)));
}

using testfiles::ReadFile;
using testfiles::WriteFile;

// The request lines of a talk's command talks, in order.
inline std::string Wire(const TPfTalk& talk)
{
    std::string out;
    for (int i = 0; i < talk.Count(); ++i)
        out += talk.Items(i).GetRequestText();
    return out;
}

inline std::string Mnemonics(const TPfTalk& talk)
{
    std::string out;
    for (int i = 0; i < talk.Count(); ++i)
        out += (i ? "," : "") + talk.Items(i).GetTalkName();
    return out;
}

// The canonical frame of a FisRetail request around its command, device and body.
inline std::string FisRetailDoc(const std::string& command, const std::string& device, const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
           "<Request xmlns=\"urn:efox:fisretail\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:schemaLocation=\"urn:efox:fisretail FisRetail.xsd\"><Command>" +
           command + "</Command><Device>" + device + "</Device>" + body + "</Request>\r\n";
}

class EFoxFixture : public testing::Test {
protected:
    EFoxFixture()
        : tmpDir(dir.path().toStdString() + "/"),
          cfg(TVersionCtrl(ProgramVersionText()), tmpDir, tmpDir, tmpDir, tmpDir + "archive/"),
          driver(&cfg)
    {
        programtest::AddCaller(cfg, "LEDRA", "PRN");
        instance = &programtest::AddInstance<TLumoEFoxHwInstance>(cfg, "PRN");
        posa.SetAuthorMessage(std::make_unique<TPOSAAuthorMessage>());
        // The same name as the caller added above; this ties the request to the instance PRN.
        posa.AuthorMessage->AuthorId = "LEDRA";
    }

    // The request is returned even when the driver reports a problem; pass error to see the text,
    // which is otherwise dropped.
    std::unique_ptr<TPOSSEFoxRequest> Build(const TPOSORequest& operation, TEFoxCommMode mode, std::string* error = nullptr)
    {
        auto request = std::make_unique<TPOSSEFoxRequest>(tmpDir);
        request->SetCommMode(mode);
        std::string text;
        driver.BuildRequest(posa, operation, *request, text);
        if (error)
            *error = text;
        return request;
    }

    // The instance owns the new tender; the reference lets a test set further fields before Build.
    TLumoEFoxPaymentsSetupItem& AddTender(std::uint8_t id, const std::string& name)
    {
        auto& tender = instance->paymentsSetup.Add(std::make_unique<TLumoEFoxPaymentsSetupItem>());
        tender.Code = id;
        tender.Name = name;
        return tender;
    }

    // Members are built in this order, and each of the first four needs the one before it: the
    // path comes from dir, cfg from the path, driver from cfg. The directory is removed last,
    // after its users are gone.
    QTemporaryDir dir;
    std::string tmpDir;
    TLumoCfg cfg;
    TLumoEFoxSupportedHw driver;
    TLumoEFoxHwInstance* instance = nullptr;
    TPOSARequest posa;
};

}  // namespace efoxtest
