// Every source includes only its own layer and the layers below it:
// platform, the POSA vocabulary, library, posa, the device edge, framework,
// engine and devices, app. The one allowed step up is library's use of the
// POSA vocabulary. The installer includes nothing of Lumo's but the platform
// stand-ins (the ini files both programs write).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path Src = fs::path(LUMO_SOURCE_ROOT) / "src";

// The layer of a path under src/ ("posa/vocab/X.h" -> "posa/vocab").
std::string LayerOf(const std::string& relative)
{
    for (const char* twoLevel : {"posa/vocab", "library/ui", "framework/ui"})
        if (relative.rfind(std::string(twoLevel) + "/", 0) == 0)
            return twoLevel;
    return relative.substr(0, relative.find('/'));
}

// How high each layer stands; a source may include its own rank and lower.
const std::map<std::string, int> Rank = {
    {"platform", 0}, {"posa/vocab", 1}, {"library", 2}, {"library/ui", 3}, {"posa", 3},
    {"deviceedge", 4}, {"framework", 5}, {"engine", 6}, {"framework/ui", 6}, {"devices", 7},
    {"app", 8}, {"installer", 8},
};

struct TStep {
    std::string from, to;
};

std::vector<TStep> IncludesAbove()
{
    const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<TStep> steps;
    for (const auto& entry : fs::recursive_directory_iterator(Src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        const std::string from = fs::relative(entry.path(), Src).generic_string();
        const std::string fromLayer = LayerOf(from);
        std::ifstream in(entry.path());
        std::string line;
        std::smatch m;
        while (std::getline(in, line)) {
            if (!std::regex_search(line, m, include))
                continue;
            const std::string target = m[1];
            if (!fs::exists(Src / target))
                continue;  // a header beside the source, or a generated one
            const std::string toLayer = LayerOf(target);
            if (fromLayer == "installer") {
                if (toLayer != "installer" && toLayer != "platform")
                    steps.push_back({from, target});
                continue;
            }
            if (fromLayer == "library" && toLayer == "posa/vocab")
                continue;
            if (!Rank.count(fromLayer) || !Rank.count(toLayer) || Rank.at(toLayer) > Rank.at(fromLayer) ||
                (Rank.at(toLayer) == Rank.at(fromLayer) && toLayer != fromLayer))
                steps.push_back({from, target});
        }
    }
    return steps;
}

}  // namespace

TEST(LayerIncludes, NoSourceIncludesALayerAboveItsOwn)
{
    for (const TStep& step : IncludesAbove())
        ADD_FAILURE() << step.from << " includes " << step.to;
}

TEST(LayerIncludes, TheLayerOfAPath)
{
    struct Case {
        const char* path;
        const char* layer;
    };
    for (const Case& c : {Case{"posa/vocab/POSAVocab.h", "posa/vocab"}, Case{"posa/POSARequest.h", "posa"},
                          Case{"deviceedge/Talk.h", "deviceedge"}, Case{"devices/common/VatLevels.h", "devices"},
                          Case{"framework/ui/X.h", "framework/ui"}})
        EXPECT_EQ(LayerOf(c.path), c.layer) << c.path;
}
