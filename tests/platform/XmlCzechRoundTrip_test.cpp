/*
 * Checks that Czech text keeps its letters between UTF-8 strings in memory and windows-1250 bytes
 * in a saved document, in element text and in attributes. One test writes a document and reads it
 * back, the other starts from literal bytes.
 */
#include "platform/XmlDom.h"

#include <gtest/gtest.h>

namespace {

// Czech letters of a POSA document travel as windows-1250 bytes on the wire
// and as UTF-8 inside the program.
TEST(XmlCzechRoundTrip, Windows1250BytesAndBack)
{
    const std::string name = "Příliš žluťoučký kůň úpěl ďábelské ódy";
    platform::XmlDocument doc;
    platform::XmlNode root = doc.createRoot("lumo");
    root.appendElement("note", name).setAttribute("autor", "Šárka Ťoupalová");
    const std::string bytes = doc.saveToBytes();

    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"windows-1250\"?>", 0), 0u) << bytes;
    // The literals are split where a hex digit follows an escape: in "\xE1" "belsk" the b would
    // otherwise be taken as part of the escape.
    EXPECT_NE(bytes.find("P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1" "belsk\xE9 \xF3" "dy"),
              std::string::npos);
    EXPECT_NE(bytes.find("\x8A\xE1rka \x8Doupalov\xE1"), std::string::npos);
    EXPECT_EQ(bytes.find("\xC5\x99"), std::string::npos);  // no UTF-8 "ř" left

    platform::XmlDocument back;
    std::string error;
    ASSERT_TRUE(back.loadFromBytes(bytes, &error)) << error;
    EXPECT_EQ(back.root().firstChild("note").text(), name);
    EXPECT_EQ(back.root().firstChild("note").attribute("autor"), "Šárka Ťoupalová");
    // A load followed by a save must reproduce the bytes, declaration and attribute included.
    EXPECT_EQ(back.saveToBytes(), bytes);
}

TEST(XmlCzechRoundTrip, DocumentWrittenByAnotherProgram)
{
    const std::string bytes =
        "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"
        "<lumo><request id=\"{X}\" type=\"sale\"><data><item name=\"\x8Akolsk\xE1 \xE8" "okol\xE1" "da\"/>"
        "</data></request></lumo>";
    platform::XmlDocument doc;
    ASSERT_TRUE(doc.loadFromBytes(bytes));
    const platform::XmlNode item = doc.root().firstChild("request").firstChild("data").firstChild("item");
    EXPECT_EQ(item.attribute("name"), "Školská čokoláda");
}

}  // namespace
