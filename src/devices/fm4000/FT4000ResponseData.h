#pragma once
// The answer rules of the FM4000 and eFT4000 printers: an answer is judged by
// its length (every answer has a length the command knows in advance) and,
// on the eFT4000, by the ACK or NAK byte that starts it. The log shows that
// byte as the response's returnCode.
#include "deviceedge/CommandStack.h"

#include <cstdint>
#include <string>

// The first byte of an answer: nothing, ACK (0x06) or NAK (0x15).
enum class TAckNakKind : std::uint8_t { None = 0, ACK = 1, NAK = 2 };

namespace ft4000cmd {

// "None", "ACK", "NAK".
const char* GetAckNakName(TAckNakKind kind);

// Family traits F add: static std::string NoDataText();
template <class F>
class TAckNakCommandRsData : public devstack::TCommandRsData<F> {
public:
    using devstack::TCommandRsData<F>::TCommandRsData;

    virtual TAckNakKind GetReturnCode() const = 0;
    virtual std::int64_t GetExpectedLength() const = 0;

    std::string GetReturnCodeText() const override { return GetAckNakName(GetReturnCode()); }

    void WriteXml(platform::XmlNode element, std::uint8_t codePage) const override
    {
        devstack::TCommandRsData<F>::WriteXml(element, codePage);
        element.setAttribute("returnCode", GetAckNakName(GetReturnCode()));
        element.setAttribute("extendedReturnInfo", devcommon::DeviceTextToUtf8(this->ExtendedReturnInfo, codePage));
    }

    // An answer of another length than expected fails before its success is
    // judged: an empty one as "no data", any other as a bad success.
    void CheckResponse(const std::string& raw, const devstack::TParts& parts) override
    {
        this->SetRsFields(devstack::TParts(parts));
        if (GetExpectedLength() != static_cast<std::int64_t>(raw.size())) {
            if (raw.empty())
                throw devstack::TStackException<F>(F::NoDataText());
            throw devstack::TStackException<F>(F::BadSuccessText());
        }
        this->CheckSuccess();
    }
};

// A command the printer does not answer: nothing is read after it.
template <class F>
class TAckNakNoneCommandRsData : public TAckNakCommandRsData<F> {
public:
    using TAckNakCommandRsData<F>::TAckNakCommandRsData;
    bool ExpectsAnswer() const override { return false; }
    TAckNakKind GetReturnCode() const override { return TAckNakKind::None; }
    bool IsSuccess() const override { return true; }
    std::int64_t GetExpectedLength() const override { return 0; }
    void SetRsFields(const devstack::TParts&) override {}
    void GetRsFields(devstack::TCommandDataList&) const override {}
    void SplitResponse(const std::string& raw, devstack::TParts& parts, std::string& rest) const override
    {
        parts.clear();
        rest = raw;
    }
};

}  // namespace ft4000cmd
