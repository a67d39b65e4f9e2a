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
// Every name the text of docs/ and of the README quotes in backticks (`TLumoMachine`, `SetLifetime(ms)`,
// `devcommon::LoadLines`) is a name of the sources: it stands in src/, tests/ or a CMake file, so a
// renamed or removed unit cannot stay in the documents. A qualified name (`TLumoMachine::Deliver`)
// is a member of the class, namespace or enum it names: the member stands inside that scope's body
// (any of its bodies, for a namespace opened in many files). A scope the sources do not define (a
// Qt class, a template parameter) is taken as the sources write it: `QSerialPort::HardwareControl`
// must stand there as it is. Paths, numbers and quoted texts are no names.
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

// The parts of the code name a backticked span quotes (`a::b<T>::c(x)` gives a, b and c), or none
// when it quotes none: an identifier, perhaps qualified, perhaps followed by its arguments or
// template arguments.
std::vector<std::string> QuotedParts(const std::string& span)
{
    static const std::regex Name(R"(^(?:[A-Za-z_]\w*(?:<[^>]*>)?::)*[A-Za-z_]\w*(?:<[^>]*>)?(?:\(.*\))?$)");
    if (!std::regex_match(span, Name))
        return {};
    std::string name;
    int angle = 0;
    for (const char c : span) {
        if (angle == 0 && c == '(')
            break;
        angle += c == '<' ? 1 : c == '>' ? -1 : 0;
        if (angle == 0 && c != '>')
            name += c;
    }
    std::vector<std::string> parts;
    for (std::size_t from = 0;;) {
        const std::size_t at = name.find("::", from);
        parts.push_back(name.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return parts;
        from = at + 2;
    }
}

// The name a span quotes, its last part; empty when it quotes none.
std::string QuotedName(const std::string& span)
{
    const auto parts = QuotedParts(span);
    return parts.empty() ? std::string() : parts.back();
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

bool IsWordAt(const std::string& text, std::size_t at, const std::string& word)
{
    return text.compare(at, word.size(), word) == 0 && (at == 0 || !IsWordChar(text[at - 1])) &&
           (at + word.size() >= text.size() || !IsWordChar(text[at + word.size()]));
}

// The word that ends just before `end` (blanks skipped), and where it starts.
std::string WordBefore(const std::string& text, std::size_t end, std::size_t& start)
{
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    start = end;
    while (start > 0 && IsWordChar(text[start - 1]))
        --start;
    return text.substr(start, end - start);
}

// True when the name at `at` is what a class, struct, union, enum or namespace head declares
// (`class TLumoMachine`, `enum class CodePage`, `namespace devices::common`).
bool DeclaresScope(const std::string& text, std::size_t at)
{
    std::size_t start = at;
    // The outer parts of a nested namespace's name.
    while (start >= 2 && text.compare(start - 2, 2, "::") == 0)
        WordBefore(text, start - 2, start);
    const std::string word = WordBefore(text, start, start);
    return word == "class" || word == "struct" || word == "union" || word == "enum" || word == "namespace";
}

// Where the brace that closes the one at `open` stands; comments, strings and character literals
// are passed over.
std::size_t ClosingBrace(const std::string& text, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            i = text.find('\n', i);
            if (i == std::string::npos)
                return text.size();
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            i = text.find("*/", i + 2);
            if (i == std::string::npos)
                return text.size();
            ++i;
        } else if (c == 'R' && i + 1 < text.size() && text[i + 1] == '"' && (i == 0 || !IsWordChar(text[i - 1]))) {
            const std::size_t paren = text.find('(', i + 2);
            if (paren == std::string::npos)
                return text.size();
            const std::string close = ")" + text.substr(i + 2, paren - i - 2) + "\"";
            i = text.find(close, paren);
            if (i == std::string::npos)
                return text.size();
            i += close.size() - 1;
        } else if (c == '"' || (c == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(text[i - 1]))))) {
            for (++i; i < text.size() && text[i] != c && text[i] != '\n'; ++i)
                if (text[i] == '\\')
                    ++i;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return i;
        }
    }
    return text.size();
}

// The bodies of every class, struct, union, enum and namespace the sources declare under `scope`.
std::vector<std::string> ScopeBodies(const std::string& sources, const std::string& scope)
{
    std::vector<std::string> bodies;
    for (std::size_t at = sources.find(scope); at != std::string::npos; at = sources.find(scope, at + 1)) {
        if (!IsWordAt(sources, at, scope) || !DeclaresScope(sources, at))
            continue;
        // A template parameter (`template <class F>`) declares no scope.
        const std::size_t next = sources.find_first_not_of(" \t\r\n", at + scope.size());
        if (next == std::string::npos || sources[next] == ',' || sources[next] == '>' || sources[next] == '=')
            continue;
        // The head runs on to its body (past a base list or an enum's type), or ends without one.
        const std::size_t open = sources.find_first_of("{;()=", next);
        if (open == std::string::npos || sources[open] != '{')
            continue;
        const std::size_t close = ClosingBrace(sources, open);
        bodies.push_back(sources.substr(open, close - open));
    }
    return bodies;
}

// Why a quoted name does not stand in the sources; empty when it does.
std::string WhyNotInSources(const std::string& sources, const std::vector<std::string>& parts)
{
    if (!HasWord(sources, parts.back()))
        return "names nothing in the sources";
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string& scope = parts[i];
        const std::string& member = parts[i + 1];
        const auto bodies = ScopeBodies(sources, scope);
        if (bodies.empty()) {
            // A scope of a library or a template parameter: as the sources write it.
            if (!HasWord(sources, scope + "::" + member))
                return "names nothing in the sources (" + scope + "::" + member + ")";
            continue;
        }
        bool found = false;
        for (const auto& body : bodies)
            found = found || HasWord(body, member);
        if (!found)
            return "names no member of " + scope + " (" + member + ")";
    }
    return {};
}

// Words the documents quote that are no code names: a system group and command-line words.
const std::set<std::string> NotCodeNames = {"dialout"};

// The documents whose quoted names are checked: docs/ and the README.
std::vector<fs::path> Documents()
{
    std::vector<fs::path> docs = {Root / "README.md"};
    for (const auto& entry : fs::directory_iterator(Root / "docs"))
        if (entry.path().extension() == ".md")
            docs.push_back(entry.path());
    return docs;
}

TEST(DocNames, EveryQuotedNameStandsInTheSources)
{
    const std::string sources = SourceText();
    ASSERT_FALSE(sources.empty());
    int names = 0;
    for (const auto& doc : Documents()) {
        for (const auto& [line, span] : QuotedSpans(doc)) {
            const auto parts = QuotedParts(span);
            if (parts.empty() || NotCodeNames.count(parts.back()))
                continue;
            ++names;
            const std::string why = WhyNotInSources(sources, parts);
            EXPECT_TRUE(why.empty()) << doc.filename().string() << ":" << line << ": `" << span << "` " << why;
        }
    }
    EXPECT_GT(names, 0);
}

// The check of a qualified name looks for the member in its scope, not anywhere.
TEST(DocNames, AQualifiedNameIsAMemberOfItsScope)
{
    const std::string sources = "namespace shop {\n"
                                "class TTill final : public TBase<int, 2> {\n"
                                "    // A '{' in a comment } and \"{\" in a text do not end the body.\n"
                                "    static constexpr int Drawer = '{';\n"
                                "    void Open();\n"
                                "};\n"
                                "enum class CodePage : int { Cp1250, Cp852 };\n"
                                "}  // namespace shop\n"
                                "class TTill;\n"
                                "namespace other { void Close(); }\n"
                                "template <class F, class G>\nstruct TStack { int Depth; };\n"
                                "void Run() { QSerialPort::HardwareControl; F::HolderLifetimeMs; }\n";
    const struct {
        const char* name;
        const char* span;
        bool stands;
    } cases[] = {
        {"MemberOfItsClass", "TTill::Open()", true},
        {"ConstantOfItsClass", "TTill::Drawer", true},
        {"ClassOfItsNamespace", "shop::TTill::Open", true},
        {"EnumValue", "CodePage::Cp852", true},
        {"MemberOfAnotherScope", "TTill::Close", false},
        {"ClassOfAnotherNamespace", "other::TTill", false},
        {"UnknownEnumValue", "CodePage::Utf8", false},
        {"LibraryScopeAsWritten", "QSerialPort::HardwareControl", true},
        {"LibraryScopeNotWritten", "QSerialPort::NoFlowControl", false},
        {"TemplateParameterAsWritten", "F::HolderLifetimeMs", true},
        {"TemplateParameterIsNoScope", "F::Depth", false},
        {"NameNowhere", "TTill::Print", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WhyNotInSources(sources, QuotedParts(c.span)).empty(), c.stands) << c.name;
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
    EXPECT_EQ(QuotedParts("devcommon::TTalkRequest<TFiPTalk>::Run(a, b)"),
              (std::vector<std::string>{"devcommon", "TTalkRequest", "Run"}));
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
