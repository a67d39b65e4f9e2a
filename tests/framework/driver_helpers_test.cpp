// What the framework gives every model driver: the document numbers set on
// any result in one call, and the caller and instance of a request.
#include <gtest/gtest.h>

#include "framework/FakeModelFamily.h"
#include "framework/LumoCaller.h"
#include "framework/LumoCfg.h"
#include "framework/LumoRequestTarget.h"
#include "framework/POSOResponse.h"
#include "framework/VersionCtrl.h"
#include "posa/POSARequest.h"

namespace {

// Both numbers are offered to each kind, and the table says which of them the result can hold. A
// nullptr there means the result has no such field, so SetResultIds has to pass over it: a cashIn
// result shows bill "17" and has no place for Z number "5".
TEST(ResultIds, EachResultTakesTheNumbersItHas)
{
    using K = TPOSOOperationType;
    struct Case {
        const char* name;
        K kind;
        const char* billId;     // what the result shows afterwards
        const char* reportZId;
    } cases[] = {
        {"sale", K::Sale, "17", "5"},          {"payment", K::Payment, "17", "5"},
        {"cashIn", K::CashIn, "17", nullptr},  {"cashOut", K::CashOut, "17", nullptr},
        {"reportZ", K::ReportZ, nullptr, "5"}, {"ping", K::Ping, nullptr, nullptr},
    };
    const std::string bill = "17", report = "5";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = CreatePOSOResponse(c.kind);
        SetResultIds(*result, &bill, &report);
        const std::string* billField = result->BillIdField();
        const std::string* reportField = result->ReportZIdField();
        // Presence is settled with ASSERT before the values are compared. A field that exists
        // while the table holds nullptr would otherwise compare a std::string with a null char
        // pointer, which is undefined.
        ASSERT_EQ(billField != nullptr, c.billId != nullptr);
        ASSERT_EQ(reportField != nullptr, c.reportZId != nullptr);
        if (billField) {
            EXPECT_EQ(*billField, c.billId);
        }
        if (reportField) {
            EXPECT_EQ(*reportField, c.reportZId);
        }
    }
    // One number alone leaves the other as it was.
    TPOSORsSale sale;
    // The seeded text makes an unwanted overwrite visible: had SetResultBillId also cleared or set
    // the Z number, "kept" would be gone.
    sale.reportZId = "kept";
    SetResultBillId(sale, "9");
    EXPECT_EQ(sale.billId, "9");
    EXPECT_EQ(sale.reportZId, "kept");
    SetResultReportZId(sale, "3");
    EXPECT_EQ(sale.reportZId, "3");
}

// Adds nothing but a distinct type, which is enough for a lookup by class to tell the two stored
// instances apart.
class OtherInstance : public fake::Instance {
public:
    using fake::Instance::Instance;
};

TEST(RequestTarget, CallerAndItsInstanceOfTheDriversClass)
{
    TLumoCfg cfg(TVersionCtrl("3.0.0.0"), "/in/", "/out/", "/tmp/", "/arch/");
    // Ownership moves into the configuration's list, so the pointer returned by Add is what the
    // test keeps for comparing identity later.
    auto addInstance = [&](std::unique_ptr<TLumoHwInstance> instance, const char* id) {
        instance->SetId(id);
        instance->SetActive(true);
        return cfg.hwInstances().Add(std::move(instance));
    };
    auto* mine = addInstance(std::make_unique<fake::Instance>(&cfg), "MINE");
    addInstance(std::make_unique<OtherInstance>(&cfg), "OTHER");
    // A caller names its instance by id text, not by pointer, so the second argument has to equal
    // an id passed to addInstance.
    auto addCaller = [&](const char* id, const char* instance) {
        auto caller = std::make_unique<TLumoCaller>(&cfg);
        caller->SetId(id);
        caller->SetHwInstance(instance);
        cfg.callers().Add(std::move(caller));
    };
    addCaller("A", "MINE");
    addCaller("B", "OTHER");

    auto requestFrom = [](const char* authorId) {
        auto request = std::make_unique<TPOSARequest>();
        auto author = std::make_unique<TPOSAAuthorMessage>();
        author->SetAuthorId(authorId);
        request->SetAuthorMessage(std::move(author));
        return request;
    };
    // The request is a temporary that dies at the end of this statement, while the target is read
    // afterwards. Its pointers therefore have to lead into cfg, not into the request.
    const auto a = FindRequestTarget<fake::Instance>(&cfg, *requestFrom("A"));
    ASSERT_NE(a.caller, nullptr);
    EXPECT_EQ(a.caller->id(), "A");
    EXPECT_EQ(a.instance, mine);

    const auto b = FindRequestTarget<OtherInstance>(&cfg, *requestFrom("B"));
    EXPECT_NE(b.instance, nullptr);
    // The instance of caller A is no OtherInstance.
    EXPECT_EQ(FindRequestTarget<OtherInstance>(&cfg, *requestFrom("A")).instance, nullptr);

    // An author without a configured caller is an ordinary outcome: both pointers come back null,
    // so a driver has to check them before use.
    const auto nobody = FindRequestTarget<fake::Instance>(&cfg, *requestFrom("Z"));
    EXPECT_EQ(nobody.caller, nullptr);
    EXPECT_EQ(nobody.instance, nullptr);
    // This request never gets an author message, unlike those from requestFrom, and its author id
    // reads as empty text.
    TPOSARequest anonymous;
    EXPECT_EQ(RequestAuthorId(anonymous), "");
}

}  // namespace
