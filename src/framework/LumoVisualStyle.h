#pragma once
// A named print style of one hardware instance. Each model family brings its
// own style class; most hold nothing of their own.
#include <string>

#include "framework/LumoOwningList.h"

namespace platform {
class XmlDocument;
class XmlNode;
}  // namespace platform

class TLumoVisualStyle {
public:
    TLumoVisualStyle() = default;
    TLumoVisualStyle(const TLumoVisualStyle&) = delete;
    TLumoVisualStyle& operator=(const TLumoVisualStyle&) = delete;
    virtual ~TLumoVisualStyle() = default;

    // What a caller's transformation names in hwInstanceVisualStyle.
    const std::string& name() const { return name_; }
    void SetName(const std::string& value) { name_ = value; }

    virtual void SetDefaults() {}
    virtual void LoadFromXml(const platform::XmlNode& style) { (void)style; }
    virtual void SaveToXml(platform::XmlDocument& document, platform::XmlNode& style) const
    {
        (void)document;
        (void)style;
    }

private:
    std::string name_;
};

class TLumoVisualStyles : public TLumoOwningList<TLumoVisualStyle> {
public:
    // First style of exactly that name.
    TLumoVisualStyle* FindByName(const std::string& name) const
    {
        for (const auto& style : items_)
            if (style->name() == name)
                return style.get();
        return nullptr;
    }
};
