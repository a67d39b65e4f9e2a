/*
 * Exercises the XML document class from loading through editing to saving, together with the
 * windows-1250 conversion it writes with. The tests feed it literal bytes or build a tree, then
 * compare the exact output or read it back. Refused input must leave an empty document and an
 * error text, and text that cannot be written must leave no output at all.
 */
#include "platform/XmlDom.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using platform::XmlDocument;
using platform::XmlNode;

namespace {
// "Příliš žluťoučký kůň" in windows-1250 bytes.
const std::string kCzechCp1250 = "P\xF8\xED" "li\x9A \x9Elu\x9Do\x75\xE8k\xFD k\xF9\xF2";
// The same words as kCzechCp1250 in the program's own encoding; the two constants must be changed
// together.
const std::string kCzechUtf8 = "Příliš žluťoučký kůň";
}  // namespace

TEST(XmlDom, ReadsWindows1250AndWritesItBackByteForByte)
{
    const std::string bytes = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><request id=\"" + kCzechCp1250 +
                              "\">" + kCzechCp1250 + "</request></lumo>\r\n";
    XmlDocument doc;
    ASSERT_TRUE(doc.loadFromBytes(bytes));
    XmlNode request = doc.root().firstChild("request");
    EXPECT_EQ(request.text(), kCzechUtf8);
    EXPECT_EQ(request.attribute("id"), kCzechUtf8);
    // The comparison covers the whole document, so the declaration, its line end and the closing
    // line end must survive as well.
    EXPECT_EQ(doc.saveToBytes(), bytes);
}

TEST(XmlDom, WritesDeclarationCrLfAndEscapes)
{
    XmlDocument doc;
    XmlNode root = doc.createRoot("lumo");
    root.appendElement("a", "x < y & \"z\"");
    root.appendElement("b").setAttribute("v", "1 & 2 <3>");
    root.appendElement("empty");
    root.appendElement("euro", "€ and ☃");  // the snowman is not in windows-1250
    const std::string out = doc.saveToBytes();
    // With position 0, rfind matches only at the very start, so nothing may come before the
    // declaration.
    EXPECT_EQ(out.rfind("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo>", 0), 0u) << out;
    // Quotes stay as they are in element text; only the less-than sign and the ampersand are
    // escaped here.
    EXPECT_NE(out.find("<a>x &lt; y &amp; \"z\"</a>"), std::string::npos) << out;
    EXPECT_NE(out.find("v=\"1 &amp; 2 &lt;3&gt;\""), std::string::npos) << out;
    // The euro sign has its own byte in windows-1250, 0x80. The snowman, U+2603, has none and goes
    // out as a decimal character reference: 0x2603 is 9731.
    EXPECT_NE(out.find("<euro>\x80 and &#9731;</euro>"), std::string::npos) << out;
    // The closing tag has seven characters and CR LF two, hence the last nine bytes.
    EXPECT_EQ(out.substr(out.size() - 9), "</lumo>\r\n");

    XmlDocument again;
    ASSERT_TRUE(again.loadFromBytes(out));
    EXPECT_EQ(again.root().firstChild("euro").text(), "€ and ☃");
    EXPECT_EQ(again.root().firstChild("a").text(), "x < y & \"z\"");
}

TEST(XmlDom, DropsWhitespaceBetweenElementsButKeepsText)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadFromBytes("<r>\r\n  <a> x </a>\n\t<b/>\n</r>"));
    const auto kids = doc.root().children();
    // Three runs of whitespace stand between the tags, yet only the elements a and b count as
    // children. The spaces around x belong to a text with content and stay.
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(kids[0].text(), " x ");
    EXPECT_EQ(doc.saveToBytes().find("<r><a> x </a><b/></r>") != std::string::npos, true) << doc.saveToBytes();
}

TEST(XmlDom, RejectsMalformedAndKeepsOutsideFilesOut)
{
    XmlDocument doc;
    std::string error;
    EXPECT_FALSE(doc.loadFromBytes("<lumo><request></lumo>", &error));
    EXPECT_FALSE(error.empty());
    // A failed load leaves no half-read tree behind.
    EXPECT_TRUE(doc.isEmpty());
    EXPECT_FALSE(doc.loadFromBytes("", &error));

    QTemporaryDir dir;
    const QString secret = dir.filePath("secret.txt");
    QFile f(secret);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("TOPSECRET");
    f.close();
    const std::string xxe = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + secret.toStdString() +
                            "\">]><r>&e;</r>";
    // A refused document passes as well as a loaded one; what must not happen is that the content
    // of the file named by the entity turns up in the output.
    if (doc.loadFromBytes(xxe)) {
        EXPECT_EQ(doc.saveToBytes().find("TOPSECRET"), std::string::npos);
    }
}

// Entities that expand quadratically: a 20 kB entity referenced 5000 times.
std::string QuadraticBlowUp()
{
    // The input is only about 35 kB, 20000 characters and 5000 references of three bytes, but
    // expanded it would be 20000 * 5000, or 100 million characters.
    std::string doc = "<?xml version=\"1.0\"?><!DOCTYPE lumo [<!ENTITY a \"" + std::string(20000, 'a') + "\">]><lumo>";
    for (int i = 0; i < 5000; ++i)
        doc += "&a;";
    return doc + "</lumo>";
}

TEST(XmlDom, RefusesEveryDocumentType)
{
    // In the nested case each level multiplies by ten: a has 10 characters, b 100, c 1000 and d
    // 10000. The last two cases define no entities at all, so the document type alone must be
    // enough for a refusal.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"quadratic entities", QuadraticBlowUp()},
        {"nested entities",
         "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
         "<r a=\"&d;\">&d;&d;&d;</r>"},
        {"bare document type", "<?xml version=\"1.0\" encoding=\"windows-1250\"?><!DOCTYPE lumo><lumo/>"},
        {"external subset", "<!DOCTYPE lumo SYSTEM \"lumo.dtd\"><lumo/>"},
    };
    for (const auto& c : cases) {
        XmlDocument doc;
        std::string error;
        EXPECT_FALSE(doc.loadFromBytes(c.bytes, &error)) << c.what;
        EXPECT_TRUE(doc.isEmpty()) << c.what;
        // The error has to name the document type; otherwise a document refused for some other
        // reason would pass too.
        EXPECT_NE(error.find("document type"), std::string::npos) << c.what << ": " << error;
    }
    // The predefined entities and character references need no document type.
    XmlDocument plain;
    ASSERT_TRUE(plain.loadFromBytes("<r>&lt;&amp;&#x41;</r>"));
    EXPECT_EQ(plain.root().text(), "<&A");
}

TEST(XmlDom, EditsChildren)
{
    XmlDocument doc;
    XmlNode root = doc.createRoot("r");
    XmlNode a = root.appendElement("a");
    XmlNode c = root.appendElement("c");
    // createElement gives an element that is not yet in the tree; insertBefore puts it between a
    // and c.
    root.insertBefore(doc.createElement("b"), c);
    a.setAttribute("k", "1");
    // Setting an attribute again replaces its value instead of adding a second one.
    a.setAttribute("k", "2");
    EXPECT_EQ(a.attribute("k"), "2");
    EXPECT_EQ(a.attribute("missing", "dflt"), "dflt");
    a.removeAttribute("k");
    EXPECT_FALSE(a.hasAttribute("k"));
    root.removeChild(root.firstChild("c"));
    std::vector<std::string> names;
    for (const XmlNode& n : root.children()) names.push_back(n.name());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    // Nodes are compared by the element they stand for: parent() returns another XmlNode object
    // than root, yet the two are equal.
    EXPECT_EQ(root.firstChild("b").parent(), root);
    // Looking up a missing child gives a null node, not a failure.
    EXPECT_TRUE(root.firstChild("zzz").isNull());
}

TEST(XmlDom, FileRoundTripAndMissingFile)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("doc.xml").toStdString();
    XmlDocument doc;
    doc.createRoot("cfg").appendElement("name", kCzechUtf8);
    ASSERT_TRUE(doc.saveToFile(path));
    XmlDocument back;
    ASSERT_TRUE(back.loadFromFile(path));
    EXPECT_EQ(back.root().firstChild("name").text(), kCzechUtf8);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);  // no temporary left behind
    std::string error;
    EXPECT_FALSE(back.loadFromFile(dir.filePath("none.xml").toStdString(), &error));
    EXPECT_FALSE(error.empty());
}

TEST(Cp1250, ConvertsBothWays)
{
    EXPECT_EQ(platform::Cp1250ToUtf8(kCzechCp1250), kCzechUtf8);
    EXPECT_EQ(platform::Utf8ToCp1250(kCzechUtf8), kCzechCp1250);
    // The plain conversion has no way to write a character reference, so the snowman becomes a
    // question mark and is lost, unlike in a saved document.
    EXPECT_EQ(platform::Utf8ToCp1250("a☃b"), "a?b");
}

// A text the document cannot carry never yields a part of a document: no
// bytes, the field named, and a file written before stays as it was.
struct TUnwritableCase {
    const char* name;
    std::string text;       // the element text
    std::string attribute;  // the attribute value
    std::string where;      // named in the error; empty: the document is written
};

// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const TUnwritableCase& c, std::ostream* os) { *os << c.name; }

class XmlDomUnwritable : public testing::TestWithParam<TUnwritableCase> {};

// Writes one document to memory and to a file that already has content. Both ways must agree:
// either the bytes are complete and read back to the same text, or there are none and the file
// still holds its old content.
TEST_P(XmlDomUnwritable, WritesAllOrNothing)
{
    const TUnwritableCase& c = GetParam();
    QTemporaryDir dir;
    const std::string path = dir.filePath("answer.xml").toStdString();
    {
        QFile before(QString::fromStdString(path));
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.write("<kept/>");
    }
    XmlDocument doc;
    XmlNode info = doc.createRoot("lumo").appendElement("data").appendElement("info", c.text);
    info.setAttribute("serial", c.attribute);
    std::string bytes, error;
    const bool written = doc.saveToBytes(bytes, &error);
    // An empty where means the document can be written, so both save calls must succeed exactly
    // then.
    EXPECT_EQ(written, c.where.empty()) << error;
    EXPECT_EQ(doc.saveToFile(path), c.where.empty());
    QFile after(QString::fromStdString(path));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    const QByteArray onDisk = after.readAll();
    if (!c.where.empty()) {
        EXPECT_TRUE(bytes.empty());
        // The overload without an error argument reports the failure by returning an empty string.
        EXPECT_TRUE(doc.saveToBytes().empty());
        EXPECT_NE(error.find(c.where), std::string::npos) << error;
        EXPECT_EQ(onDisk.toStdString(), "<kept/>");
        return;
    }
    EXPECT_EQ(onDisk.toStdString(), bytes);
    XmlDocument back;
    ASSERT_TRUE(back.loadFromBytes(bytes, &error)) << error;
    EXPECT_EQ(back.root().firstChild("data").firstChild("info").text(), c.text);
    EXPECT_EQ(back.root().firstChild("data").firstChild("info").attribute("serial"), c.attribute);
}

// Broken UTF-8 comes in several forms: C3 followed by a bracket or by the end of the text lacks
// its second byte, C0 AF is an overlong slash, and ED A0 80 encodes the surrogate U+D800. 8E BC
// are the windows-1250 bytes of two letters, but in UTF-8 both are continuation bytes without a
// start. The character 0x02 is valid UTF-8 but not allowed in XML 1.0.
INSTANTIATE_TEST_SUITE_P(
    Texts, XmlDomUnwritable,
    testing::Values(TUnwritableCase{"CzechAndSlovakLetters", "áčďéěíľňóôřšťúůýž ÁČĎÉĚÍĽŇÓÔŘŠŤÚŮÝŽ € –",
                                    "ŽĽ-čř", ""},
                    TUnwritableCase{"LettersNoCodePageHolds", "中文 😀 ô", "序列号😀", ""},
                    TUnwritableCase{"BrokenSequenceInText", "Chyba \xC3(", "FP1", "lumo/data/info"},
                    TUnwritableCase{"CodePageBytesInAttribute", "ok", "\x8E\xBC", "lumo/data/info/@serial"},
                    TUnwritableCase{"CutSequenceAtTheEnd", "Nesprávn\xC3", "FP1", "lumo/data/info"},
                    TUnwritableCase{"OverlongSequence", "\xC0\xAF", "FP1", "lumo/data/info"},
                    TUnwritableCase{"Surrogate", "\xED\xA0\x80", "FP1", "lumo/data/info"},
                    TUnwritableCase{"ControlCharacter", "a\x02" "b", "FP1", "lumo/data/info"}),
    [](const testing::TestParamInfo<TUnwritableCase>& info) { return std::string(info.param.name); });
