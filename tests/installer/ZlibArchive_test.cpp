#include "ArchiveBuilder.h"
#include "installer/ZlibArchive.h"
#include "installer/CodePage.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace installer;
using namespace installer::test;

namespace {

// A stream that counts how far reading went.
class WatchedStream : public TStringStream {
public:
    using TStringStream::TStringStream;
    std::int64_t Read(void* buffer, std::int64_t count) override
    {
        const std::int64_t n = TStringStream::Read(buffer, count);
        Furthest = std::max(Furthest, Position());
        return n;
    }
    std::int64_t Furthest = 0;
};

std::string Unpack(const TZLibPackedFile& file, int& code)
{
    TStringStream out;
    code = file.Extract(&out);
    return out.DataString();
}

TEST(ZlibArchive, LoadsTheTableAndUnpacksEveryEntry)
{
    const std::string big = NoiseBytes(200 * 1024, 7);            // several 32 KiB buffers, packed and unpacked
    const std::string repetitive(300 * 1024, 'z');                 // small packed, large unpacked
    const std::string bytes = ArchiveBuilder()
                                  .Add("SETUP.INI", "x = 1;")
                                  .Add("ostrelan.exe", big)
                                  .Add("fill.dat", repetitive)
                                  .Add("empty.txt", "")
                                  .EndHeader()
                                  .Bytes();
    WatchedStream stream("PREFIX" + bytes + "behind the end header");
    stream.SetPosition(6);
    TZLibUnpacker unpacker;
    ASSERT_EQ(unpacker.LoadFileTable(stream), aeOk);
    ASSERT_EQ(unpacker.Count(), 4);
    EXPECT_EQ(stream.Furthest, 6 + static_cast<std::int64_t>(bytes.size())) << "bytes behind the end header are never read";
    EXPECT_EQ(unpacker.File(1).Name, "ostrelan.exe");
    EXPECT_EQ(unpacker.File(1).Size, big.size());

    int code = -1;
    EXPECT_EQ(Unpack(*unpacker.FindFile("setup.ini"), code), "x = 1;");
    EXPECT_EQ(code, aeOk);
    EXPECT_EQ(Unpack(unpacker.File(1), code), big);
    EXPECT_EQ(code, aeOk);
    EXPECT_EQ(Unpack(unpacker.File(2), code), repetitive);
    EXPECT_EQ(code, aeOk);
    EXPECT_EQ(Unpack(unpacker.File(3), code), "");
    EXPECT_EQ(code, aeOk);
}

TEST(ZlibArchive, TableEnds)
{
    const std::string one = ArchiveBuilder().Add("a", "alpha").Bytes();
    struct Case {
        const char* What;
        std::string Bytes;
        int Code;
        int Count;
    } cases[] = {
        {"end header first", ArchiveBuilder().EndHeader().Bytes() + one, aeOk, 0},
        {"no data at all", "", aeOk, 0},
        {"no end header", one, aeOk, 1},
        {"short header", one + std::string(11, 'p'), aeOk, 1},
        {"foreign magic", one + ArchiveBuilder::Header(0x4B50, 1, 5, 5) + "b12345", aeOk, 1},
        {"packed size 0", one + ArchiveBuilder::Header(0x7870, 1, 0, 5) + "b", aeOk, 1},
        {"name cut short", one + ArchiveBuilder::Header(0x7870, 10, 5, 5) + "abc", aeLoadFileTable, 1},
    };
    for (const Case& c : cases) {
        TStringStream stream(c.Bytes);
        TZLibUnpacker unpacker;
        EXPECT_EQ(unpacker.LoadFileTable(stream), c.Code) << c.What;
        EXPECT_EQ(unpacker.Count(), c.Count) << c.What;
    }
}

TEST(ZlibArchive, FindFileFoldsOnlyAsciiLetters)
{
    TStringStream stream(ArchiveBuilder().Add("\xC8" "ESK\xDD.TXT", "1").Add("Readme.TXT", "2").Add("readme.txt", "3").Bytes());
    TZLibUnpacker unpacker;
    ASSERT_EQ(unpacker.LoadFileTable(stream), aeOk);
    ASSERT_NE(unpacker.FindFile("README.txt"), nullptr);
    EXPECT_EQ(unpacker.FindFile("README.txt")->Name, "Readme.TXT") << "the first match in table order";
    EXPECT_NE(unpacker.FindFile("\xC8" "esk\xDD.txt"), nullptr);
    EXPECT_EQ(unpacker.FindFile("\xE8" "esk\xFD.txt"), nullptr);
    EXPECT_EQ(unpacker.FindFile("missing"), nullptr);
}

TEST(ZlibArchive, ExtractReadsExactlyItsPackedBytes)
{
    const std::string first = NoiseBytes(70000, 3);
    const std::string bytes = ArchiveBuilder().Add("first", first).Add("second", "next entry").Bytes();
    TStringStream stream(bytes);
    TZLibUnpacker unpacker;
    ASSERT_EQ(unpacker.LoadFileTable(stream), aeOk);
    TStringStream out;
    ASSERT_EQ(unpacker.File(0).Extract(&out), aeOk);
    EXPECT_EQ(out.DataString(), first);
    EXPECT_EQ(stream.Position(), unpacker.File(0).DataOffset + unpacker.File(0).PackedSize);
}

TEST(ZlibArchive, DamagedOrTruncatedStreamsFailToUnpack)
{
    const std::string data = NoiseBytes(100000, 11);
    const std::string packed = ArchiveBuilder::Compress(data);
    std::string garbled = packed;
    garbled[packed.size() / 2] ^= 0x55;
    const struct {
        const char* What;
        std::string Packed;
    } cases[] = {
        {"cut in half", packed.substr(0, packed.size() / 2)},
        {"garbled", garbled},
        {"not zlib at all", std::string(64, 'x')},
    };
    for (const auto& c : cases) {
        TStringStream stream(ArchiveBuilder().AddRaw("f", c.Packed, 100000).Add("g", "next").Bytes());
        TZLibUnpacker unpacker;
        ASSERT_EQ(unpacker.LoadFileTable(stream), aeOk) << c.What;
        TStringStream out;
        EXPECT_EQ(unpacker.File(0).Extract(&out), aeUncompress) << c.What;
    }
}

TEST(ZlibArchive, ExtractWithoutStreams)
{
    TZLibPackedFile file;
    TStringStream out;
    EXPECT_EQ(file.Extract(&out), aeNoInputStream);
    TStringStream in;
    file.Source = &in;
    EXPECT_EQ(file.Extract(nullptr), aeNoOutputStream);
}

TEST(ZlibArchive, ErrorTexts)
{
    EXPECT_EQ(ArchiveErrorText(aeOk), "OK");
    EXPECT_EQ(Cp1250ToUtf8(ArchiveErrorText(aeLoadFileTable)), "Chyba vstupu/výstupu pri čítaní zoznamu súborov");
    EXPECT_EQ(Cp1250ToUtf8(ArchiveErrorText(aeCompress)), "Komprimácia zlyhala");
    EXPECT_EQ(Cp1250ToUtf8(ArchiveErrorText(aeUncompress)), "Dekomprimácia zlyhala");
    EXPECT_EQ(Cp1250ToUtf8(ArchiveErrorText(10)), "Neznáma chyba");
    EXPECT_EQ(Cp1250ToUtf8(ArchiveErrorText(-1)), "Neznáma chyba");
}

} // namespace

// A zlib stream whose header asks for a preset dictionary: inflate stops at
// once and asks for the dictionary on every call after.
std::string StreamNeedingDictionary()
{
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    const std::string dictionary = "dictionary of the packer";
    deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()), static_cast<uInt>(dictionary.size()));
    std::string data = "dictionary of the packer, then some data";
    std::string out(256, '\0');
    z.next_in = reinterpret_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

TEST(ZlibArchive, StreamAskingForPresetDictionaryIsDamaged)
{
    const std::string packed = StreamNeedingDictionary();
    TStringStream stream(ArchiveBuilder().AddRaw("f", packed, 40).EndHeader().Bytes());
    TZLibUnpacker unpacker;
    ASSERT_EQ(unpacker.LoadFileTable(stream), aeOk);
    int code = aeOk;
    Unpack(unpacker.File(0), code);  // returns instead of spinning for ever
    EXPECT_EQ(code, aeUncompress);
}

TEST(ZlibArchive, EntryInflatingPastItsDeclaredSizeIsDamaged)
{
    // A bomb in small: 4 MiB of zeros packed to a few kilobytes, declared as
    // 100 bytes; nothing much beyond the declared size may be written.
    const std::string packed = ArchiveBuilder::Compress(std::string(4 * 1024 * 1024, '\0'));
    const struct {
        const char* What;
        std::uint32_t Declared;
        int Expected;
    } cases[] = {
        {"declared smaller", 100, aeUncompress},
        {"declared one byte short", 4 * 1024 * 1024 - 1, aeUncompress},
        {"declared exactly", 4 * 1024 * 1024, aeOk},
    };
    for (const auto& c : cases) {
        TStringStream stream(ArchiveBuilder().AddRaw("bomb", packed, c.Declared).EndHeader().Bytes());
        TZLibUnpacker unpacker;
        ASSERT_EQ(unpacker.LoadFileTable(stream), aeOk) << c.What;
        int code = aeOk;
        const std::string out = Unpack(unpacker.File(0), code);
        EXPECT_EQ(code, c.Expected) << c.What;
        EXPECT_LE(out.size(), c.Declared) << c.What;
    }
}
