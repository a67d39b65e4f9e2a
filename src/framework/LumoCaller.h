#pragma once
// A caller is one installation of Ledra, recognised by the author id of its
// requests and served by one hardware instance. Its transformation holds the
// print templates from which the convertor builds a document's free lines.
#include <string>

#include "framework/LumoCfgEntity.h"

class TVersionCtrl;

struct TLumoItemTransformation {
    std::string mainLine;
    std::string preLines;
    std::string postLines;

    void SetMainLine(const std::string& v) { mainLine = v; }
    void SetPreLines(const std::string& v) { preLines = v; }
    void SetPostLines(const std::string& v) { postLines = v; }
};

struct TLumoTransformation {
    std::string footer;
    TLumoItemTransformation item;
    std::string header;
    std::string hwInstanceVisualStyle;  // a style of the caller's instance; empty for none

    void SetFooter(const std::string& v) { footer = v; }
    void SetHeader(const std::string& v) { header = v; }
    void SetHwInstanceVisualStyle(const std::string& v) { hwInstanceVisualStyle = v; }
};

class TLumoCaller : public TLumoCfgEntity {
public:
    explicit TLumoCaller(TLumoCfg* owner) : TLumoCfgEntity(owner) {}

    const std::string& id() const { return id_; }
    const std::string& hwInstance() const { return hwInstance_; }
    bool active() const { return active_; }
    TLumoTransformation& transformation() { return transformation_; }
    const TLumoTransformation& transformation() const { return transformation_; }

    void SetId(const std::string& value) { id_ = value; }
    void SetHwInstance(const std::string& value) { hwInstance_ = value; }
    void SetActive(bool value) { active_ = value; }

    // Called for every caller when a file of another program version is read.
    virtual void UpgradeConfig(const TVersionCtrl& fileVersion) { (void)fileVersion; }

private:
    std::string id_;
    std::string hwInstance_;
    bool active_ = true;
    TLumoTransformation transformation_;
};

class TLumoCallers : public TLumoCfgEntities<TLumoCaller> {
public:
    using TLumoCfgEntities::TLumoCfgEntities;
    // First caller in list order with exactly that id (and active, when asked).
    TLumoCaller* Find(const std::string& id, bool activeOnly) const
    {
        for (const auto& caller : items_)
            if (caller->id() == id && (!activeOnly || caller->active()))
                return caller.get();
        return nullptr;
    }
};
