#pragma once
// What the fake VeriFi was given: its folder keeps every document handed
// to it as requests/0001.xml, 0002.xml, ... in the order of its runs. And
// what the instance says of a document it left unanswered.
#include "common/TestFiles.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace efoxtest {

// The command of each document the fake VeriFi in `folder` was given, in order.
inline std::vector<std::string> VeriFiCommands(const std::string& folder)
{
    std::vector<std::string> commands;
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/requests/%04d.xml", n);
        if (!std::filesystem::exists(folder + name))
            return commands;
        const std::string text = testfiles::ReadFile(folder + name);
        const auto start = text.find("<Command>") + 9;
        commands.push_back(text.substr(start, text.find("</Command>") - start));
    }
}

// What the instance tells of a document VeriFi took and left without an
// answer: the printer may have printed it.
inline std::string VeriFiUnanswered(const std::string& command)
{
    return "VeriFi prevzal dokument " + command +
           " a nezapísal k nemu odpoveď, tlačiareň ho mohla vytlačiť: pred jeho novým vystavením pod novým id "
           "skontrolujte tlačiareň";
}

}  // namespace efoxtest
