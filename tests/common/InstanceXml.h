// A device instance's configuration element as the configuration file holds
// it: written into a document of its own, and the names of its children.
#pragma once

#include "platform/XmlDom.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace instancetest {

// The names of the element's children, in the file's order.
inline std::vector<std::string> ChildNames(const platform::XmlNode& node)
{
    std::vector<std::string> names;
    for (const auto& child : node.children())
        names.push_back(child.name());
    return names;
}

// The instance written as the root element `instance` of the document.
template <class Instance>
platform::XmlNode SavedElement(const Instance& instance, platform::XmlDocument& document)
{
    auto root = document.createRoot("instance");
    instance.SaveToXml(document, root);
    return root;
}

// The document of the written instance as it goes into the file.
template <class Instance>
std::string SavedBytes(const Instance& instance)
{
    platform::XmlDocument document;
    SavedElement(instance, document);
    return document.saveToBytes();
}

// The written instance from its own element on, without the declaration before it.
template <class Instance>
std::string SavedElementText(const Instance& instance)
{
    const std::string bytes = SavedBytes(instance);
    const auto at = bytes.find("<instance>");
    return at == std::string::npos ? bytes : bytes.substr(at);
}

// A new instance (of no configuration) as the configuration reader makes it from an `instance`
// element holding `children`.
template <class Instance>
std::unique_ptr<Instance> LoadedInstance(const std::string& children)
{
    platform::XmlDocument document;
    EXPECT_TRUE(document.loadFromBytes("<instance>" + children + "</instance>"));
    auto instance = std::make_unique<Instance>(nullptr);
    instance->LoadFromXml(document.root());
    instance->AfterLoad();
    return instance;
}

}  // namespace instancetest
