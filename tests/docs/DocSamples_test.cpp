// Every code sample in docs/ is an excerpt of a file of the tree. A sample block is a fenced block
// with a language (```cpp, ```cmake, ```c, ```python, ```sh); the line before it says where the
// excerpt comes from:
//
//     <!-- excerpt: src/devices/euroek/CMakeLists.txt -->
//
// Inside a block a line holding only "...", "// ..." or "# ..." skips lines of the file; every run of
// lines between such skips must stand in the file as it is (trailing blanks aside), and the runs in
// the block's order. A fenced block without a language (a folder tree, a listing) is no code sample.
//
// Every name the text quotes in backticks (`TLumoMachine`, `SetLifetime(ms)`, `devcommon::LoadLines`)
// is a name of the sources: it stands in src/, tests/ or a CMake file, so a renamed or removed unit
// cannot stay in the documents. Paths, numbers and quoted texts are no names.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path Root = LUMO_SOURCE_ROOT;

std::vector<std::string> ReadLines(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool IsSkip(const std::string& line)
{
    const std::string t = Trimmed(line);
    return t == "..." || t == "// ..." || t == "# ...";
}

struct TSample {
    std::string Doc;
    int Line = 0;           // the opening fence, 1-based
    std::string Language;
    std::string Source;     // what the excerpt line names; empty when none
    std::vector<std::string> Lines;
};

std::vector<TSample> SamplesOf(const fs::path& doc)
{
    const auto lines = ReadLines(doc);
    std::vector<TSample> samples;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string opening = Trimmed(lines[i]);
        if (opening.rfind("```", 0) != 0)
            continue;
        TSample sample;
        sample.Doc = doc.filename().string();
        sample.Line = static_cast<int>(i) + 1;
        sample.Language = opening.substr(3);
        std::size_t previous = i;
        while (previous > 0 && Trimmed(lines[previous - 1]).empty())
            --previous;
        if (previous > 0) {
            const std::string before = Trimmed(lines[previous - 1]);
            const std::string mark = "<!-- excerpt:";
            if (before.rfind(mark, 0) == 0 && before.size() > mark.size() + 3
                && before.compare(before.size() - 3, 3, "-->") == 0)
                sample.Source = Trimmed(before.substr(mark.size(), before.size() - mark.size() - 3));
        }
        std::size_t j = i + 1;
        for (; j < lines.size() && Trimmed(lines[j]).rfind("```", 0) != 0; ++j)
            sample.Lines.push_back(lines[j]);
        i = j;
        if (!sample.Language.empty())
            samples.push_back(std::move(sample));
    }
    return samples;
}

// Where the block's runs stand in the file, or the first run that does not.
std::string MissingRun(const std::vector<std::string>& block, const std::vector<std::string>& file)
{
    std::size_t from = 0;
    std::vector<std::string> run;
    auto place = [&]() -> bool {
        if (run.empty())
            return true;
        for (std::size_t at = from; at + run.size() <= file.size(); ++at) {
            bool same = true;
            for (std::size_t k = 0; k < run.size() && same; ++k)
                same = file[at + k] == run[k];
            if (same) {
                from = at + run.size();
                run.clear();
                return true;
            }
        }
        return false;
    };
    for (const auto& line : block) {
        if (IsSkip(line)) {
            if (!place())
                break;
            continue;
        }
        run.push_back(line);
    }
    if (!place()) {
        std::string text;
        for (const auto& line : run)
            text += line + "\n";
        return text;
    }
    return {};
}

std::vector<TSample> AllSamples()
{
    std::vector<TSample> all;
    for (const auto& entry : fs::directory_iterator(Root / "docs")) {
        if (entry.path().extension() != ".md")
            continue;
        auto samples = SamplesOf(entry.path());
        all.insert(all.end(), samples.begin(), samples.end());
    }
    return all;
}

TEST(DocSamples, EverySampleIsAnExcerptOfTheFileItNames)
{
    const auto samples = AllSamples();
    ASSERT_FALSE(samples.empty()) << "no code sample found under " << (Root / "docs");
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.Doc + ":" + std::to_string(sample.Line));
        if (sample.Source.empty()) {
            ADD_FAILURE() << "the sample names no file: put <!-- excerpt: path --> on the line before it";
            continue;
        }
        const fs::path source = Root / sample.Source;
        if (!fs::is_regular_file(source)) {
            ADD_FAILURE() << sample.Source << " is no file of the tree";
            continue;
        }
        const std::string missing = MissingRun(sample.Lines, ReadLines(source));
        EXPECT_TRUE(missing.empty()) << "not in " << sample.Source << " (in this order):\n" << missing;
    }
}

// The code name a backticked span quotes, or empty when it quotes none: an identifier, perhaps
// qualified (`a::b`), perhaps followed by its arguments or template arguments; the last part counts.
std::string QuotedName(const std::string& span)
{
    static const std::regex Name(R"(^(?:[A-Za-z_]\w*(?:<[^>]*>)?::)*([A-Za-z_]\w*)(?:<[^>]*>)?(?:\(.*\))?$)");
    std::smatch match;
    if (!std::regex_match(span, match, Name))
        return {};
    return match[1].str();
}

// The backticked spans of a document outside its fenced blocks, with their line numbers.
std::vector<std::pair<int, std::string>> QuotedSpans(const fs::path& doc)
{
    std::vector<std::pair<int, std::string>> spans;
    bool fenced = false;
    int number = 0;
    for (const auto& line : ReadLines(doc)) {
        ++number;
        if (Trimmed(line).rfind("```", 0) == 0) {
            fenced = !fenced;
            continue;
        }
        if (fenced)
            continue;
        for (std::size_t at = line.find('`'); at != std::string::npos;) {
            const std::size_t end = line.find('`', at + 1);
            if (end == std::string::npos)
                break;
            spans.emplace_back(number, line.substr(at + 1, end - at - 1));
            at = line.find('`', end + 1);
        }
    }
    return spans;
}

bool IsWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The text of every source, test and CMake file.
std::string SourceText()
{
    std::string all;
    auto add = [&all](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), {});
        all += '\n';
    };
    for (const char* folder : {"src", "tests", "bench", "scripts", "fuzz", "examples"}) {
        if (!fs::is_directory(Root / folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(Root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".c" || ext == ".cmake" ||
                                            ext == ".txt" || ext == ".ui" || ext == ".py" || ext == ".sh" ||
                                            entry.path().filename() == "run" || entry.path().filename() == "test"))
                add(entry.path());
        }
    }
    add(Root / "CMakeLists.txt");
    return all;
}

bool HasWord(const std::string& text, const std::string& word)
{
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool startsWord = at == 0 || !IsWordChar(text[at - 1]);
        const std::size_t after = at + word.size();
        if (startsWord && (after >= text.size() || !IsWordChar(text[after])))
            return true;
    }
    return false;
}

// Words the documents quote that are no code names: a system group and command-line words.
const std::set<std::string> NotCodeNames = {"dialout"};

TEST(DocNames, EveryQuotedNameStandsInTheSources)
{
    const std::string sources = SourceText();
    ASSERT_FALSE(sources.empty());
    int names = 0;
    for (const auto& entry : fs::directory_iterator(Root / "docs")) {
        if (entry.path().extension() != ".md")
            continue;
        for (const auto& [line, span] : QuotedSpans(entry.path())) {
            const std::string name = QuotedName(span);
            if (name.empty() || NotCodeNames.count(name))
                continue;
            ++names;
            EXPECT_TRUE(HasWord(sources, name))
                << entry.path().filename().string() << ":" << line << ": `" << span << "` names nothing in the sources";
        }
    }
    EXPECT_GT(names, 0);
}

TEST(DocNames, TheNameOfASpan)
{
    const struct {
        const char* span;
        const char* name;
    } cases[] = {
        {"TLumoMachine", "TLumoMachine"},
        {"devcommon::LoadLines", "LoadLines"},
        {"SetLifetime(ms)", "SetLifetime"},
        {"TTalk<F>::WriteXml", "WriteXml"},
        {"TStackLog<F>", "TStackLog"},
        {"Tmp/LumoInstance.lck", ""},
        {"-1012", ""},
        {"fm_sts.bin", ""},
        {"\"Zařízení\"", ""},
        {"mkdir -p x", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuotedName(c.span), c.name) << c.span;
}

// The checker itself: a sample that drifted from its file is caught, skips are honoured.
TEST(DocSamples, TheCheckerCatchesADriftedSample)
{
    const std::vector<std::string> file = {"int a;", "int b;", "int c;", "  return a;"};
    struct TCase {
        const char* Name;
        std::vector<std::string> Block;
        bool Found;
    };
    const TCase cases[] = {
        {"ContiguousRun", {"int b;", "int c;"}, true},
        {"RunsInOrderAroundASkip", {"int a;", "...", "  return a;"}, true},
        {"CommentSkip", {"int a;", "// ...", "int c;"}, true},
        {"RunsOutOfOrder", {"int c;", "...", "int a;"}, false},
        {"ChangedLine", {"int a;", "int x;"}, false},
        {"IndentationCounts", {"return a;"}, false},
        {"GapWithoutASkip", {"int a;", "int c;"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Found, MissingRun(c.Block, file).empty());
    }
}

} // namespace
