/*
 * Keeps one entry per request kind that tells whether the device's answer is needed. The
 * constructor creates the entries, and Find uses the list's IndexOfKind to hand one out for
 * reading or changing.
 */
#pragma once
// Per request kind settings of the machine. A display text needs no answer
// from the device by default: the customer display does not report back.
#include <cstdint>
#include <memory>

#include "framework/LumoOwningList.h"

class TLumoMachinePOSARequestCfg {
public:
    explicit TLumoMachinePOSARequestCfg(std::uint8_t kind) : kind_(kind) {}

    std::uint8_t kind() const { return kind_; }  // a POSA request kind
    bool hwResponseNeeded() const { return hwResponseNeeded_; }
    void SetHwResponseNeeded(bool value) { hwResponseNeeded_ = value; }

private:
    bool hwResponseNeeded_ = false;
    std::uint8_t kind_;
};

class TLumoMachinePOSARequestCfgList : public TLumoOwningList<TLumoMachinePOSARequestCfg> {
public:
    int IndexOfKind(std::uint8_t kind) const
    {
        // The result is a position, not a kind: in a freshly built list kind 12 is at index 11.
        for (int i = 0; i < Count(); ++i)
            if (Items(i)->kind() == kind)
                return i;
        return -1;
    }
};

class TLumoMachinePOSARequestsCfg {
public:
    static constexpr std::uint8_t FirstKind = 1;
    static constexpr std::uint8_t LastKind = 17;
    static constexpr std::uint8_t DisplayTextKind = 12;

    TLumoMachinePOSARequestsCfg()
    {
        // The counter has 8 bits, so LastKind must stay below 255; at 255 the increment would wrap
        // to 0 and the loop would not end.
        for (std::uint8_t kind = FirstKind; kind <= LastKind; ++kind) {
            auto entry = std::make_unique<TLumoMachinePOSARequestCfg>(kind);
            entry->SetHwResponseNeeded(kind != DisplayTextKind);
            list_.Add(std::move(entry));
        }
    }

    TLumoMachinePOSARequestCfgList& list() { return list_; }
    const TLumoMachinePOSARequestCfgList& list() const { return list_; }
    // A kind without an entry, such as 18, gives index -1, which Items turns into nullptr, so
    // callers must check the result.
    TLumoMachinePOSARequestCfg* Find(std::uint8_t kind) const { return list_.Items(list_.IndexOfKind(kind)); }

private:
    TLumoMachinePOSARequestCfgList list_;
};
