/*
 * Carries an instance element through load and save without interpreting its model settings.
 * Loading copies the whole element under a root of its own; WriteKeptElement later appends that
 * copy to the output and overwrites the generic settings with the current values, so changes to
 * those are saved beside the untouched rest.
 */
#include "framework/LumoKeptHwInstance.h"

#include "framework/POSSRequest.h"

namespace {

// Reuses the first child of that name, so a copied element does not get a second ctrId.
void SetChildText(platform::XmlNode& element, const std::string& name, const std::string& text)
{
    platform::XmlNode child = element.firstChild(name);
    if (child)
        child.setText(text);
    else
        element.appendElement(name, text);
}

}  // namespace

void TLumoKeptHwInstance::LoadFromXml(const platform::XmlNode& instance)
{
    kept_.createRoot("kept").appendCopy(instance);
}

// Adds nothing, because WriteKeptElement puts out the element as a whole.
void TLumoKeptHwInstance::SaveToXml(platform::XmlDocument&, platform::XmlNode&) const {}

void TLumoKeptHwInstance::WriteKeptElement(platform::XmlNode& instances) const
{
    const platform::XmlNode root = kept_.root();
    const platform::XmlNode source = root ? root.firstChild("instance") : platform::XmlNode();
    // With no element loaded, a bare one is started that holds only the generic settings.
    platform::XmlNode element = source ? instances.appendCopy(source) : instances.appendElement("instance");
    element.setAttribute("active", active() ? "1" : "0");
    element.setAttribute("id", id());
    element.setAttribute("hwId", HwTypeName(type_));
    SetChildText(element, "ctrId", ctrId());
    SetChildText(element, "codePage", CodePageName(codePage()));
    SetChildText(element, "dspCodePage", CodePageName(dspCodePage()));
    SetChildText(element, "displayLinesCount", std::to_string(displayLinesCount()));
    SetChildText(element, "displayLineCharsCount", std::to_string(displayLineCharsCount()));
}

std::unique_ptr<TPOSSResponse> TLumoKeptHwInstance::Execute(TPOSSRequest&, bool) { return nullptr; }
