#include "installer/ZlibArchive.h"

#include "installer/CodePage.h"
#include "installer/Resources.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <zlib.h>

namespace installer {
namespace {

constexpr std::uint16_t kEntryMagic = 0x7870; // "px"
constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kBufferSize = 32 * 1024;

std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

class TInflateError : public std::runtime_error {
public:
    TInflateError() : std::runtime_error("inflate") {}
};

// Ends the zlib stream however the unpacking leaves.
struct TInflater {
    z_stream Z{};
    TInflater()
    {
        if (inflateInit(&Z) != Z_OK)
            throw TInflateError();
    }
    ~TInflater() { inflateEnd(&Z); }
};

// Writes what one inflate call gave; an entry never grows past the size its
// header declares (a stream that does is damaged, or a bomb).
void WriteAll(TStream& target, const unsigned char* data, std::size_t count, std::uint64_t& written,
              std::uint64_t limit)
{
    written += count;
    if (written > limit)
        throw TInflateError();
    if (count > 0 && target.Write(data, static_cast<std::int64_t>(count)) != static_cast<std::int64_t>(count))
        throw TInflateError();
}

// Our archives carry plain zlib streams: one that asks for a preset
// dictionary (or reports any other state than progress) is damaged.
bool Failed(int rc) { return rc < 0 || rc == Z_NEED_DICT; }

void Inflate(TStream& source, TStream& target, std::uint64_t limit)
{
    TInflater inflater;
    z_stream& z = inflater.Z;
    std::array<unsigned char, kBufferSize> in;
    std::array<unsigned char, kBufferSize> out;
    bool ended = false;
    std::uint64_t written = 0;

    // Feed block by block while input lasts.
    for (;;) {
        const std::int64_t got = source.Read(in.data(), static_cast<std::int64_t>(in.size()));
        if (got <= 0)
            break;
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(got);
        while (z.avail_in > 0 && !ended) {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (Failed(rc) && rc != Z_BUF_ERROR)
                throw TInflateError();
            WriteAll(target, out.data(), out.size() - z.avail_out, written, limit);
            if (rc == Z_STREAM_END)
                ended = true;
            else if (rc == Z_BUF_ERROR)
                break;
        }
        if (ended)
            break;
    }
    // Drain what zlib still holds; a stream that never reaches its end is damaged.
    while (!ended) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        const int rc = inflate(&z, Z_FINISH);
        if (Failed(rc))
            throw TInflateError();
        WriteAll(target, out.data(), out.size() - z.avail_out, written, limit);
        if (rc == Z_STREAM_END)
            ended = true;
    }
}

} // namespace

std::string ArchiveErrorText(int code)
{
    static constexpr std::array<int, 10> kIds = {
        resArchiveOk, resArchiveNoInput, resArchiveNoOutput, resArchiveWriteEof, resArchiveWriteEofIo,
        resArchiveAppend, resArchiveAppendIo, resArchiveLoadTable, resArchiveCompress, resArchiveUncompress,
    };
    if (code < 0 || code >= static_cast<int>(kIds.size()))
        return LoadResText(resArchiveUnknown);
    return LoadResText(kIds[static_cast<std::size_t>(code)]);
}

std::int64_t TVirtualSizeStream::Room()
{
    return std::max<std::int64_t>(0, FVirtualSize - FInner.Position());
}

std::int64_t TVirtualSizeStream::Read(void* buffer, std::int64_t count)
{
    return FInner.Read(buffer, std::min(count, Room()));
}

std::int64_t TVirtualSizeStream::Write(const void* buffer, std::int64_t count)
{
    return FInner.Write(buffer, std::min(count, Room()));
}

std::int64_t TVirtualSizeStream::Seek(std::int64_t offset, int origin)
{
    if (origin == soBeginning)
        return FInner.Seek(std::min(offset, FVirtualSize), soBeginning);
    if (origin == soCurrent)
        return FInner.Seek(std::min(offset, Room()), soCurrent);
    return FInner.Seek(FVirtualSize, soBeginning);
}

int TZLibPackedFile::Extract(TStream* target) const
{
    if (!Source)
        return aeNoInputStream;
    if (!target)
        return aeNoOutputStream;
    try {
        TVirtualSizeStream view(*Source);
        view.SetSize(DataOffset + PackedSize);
        view.SetPosition(DataOffset);
        Inflate(view, *target, Size);
    } catch (...) {
        return aeUncompress;
    }
    return aeOk;
}

int TZLibUnpacker::LoadFileTable(TStream& stream)
{
    FFiles.clear();
    try {
        for (;;) {
            unsigned char header[kHeaderSize];
            if (stream.Read(header, kHeaderSize) != static_cast<std::int64_t>(kHeaderSize))
                return aeOk;
            const std::uint16_t magic = Le16(header);
            const std::uint16_t nameLength = Le16(header + 2);
            const std::uint32_t packedSize = Le32(header + 4);
            if (magic != kEntryMagic || packedSize == 0)
                return aeOk;
            auto entry = std::make_unique<TZLibPackedFile>();
            entry->Name.resize(nameLength);
            if (nameLength > 0 && stream.Read(entry->Name.data(), nameLength) != nameLength)
                return aeLoadFileTable;
            entry->PackedSize = packedSize;
            entry->Size = Le32(header + 8);
            entry->DataOffset = stream.Position();
            entry->Source = &stream;
            FFiles.push_back(std::move(entry));
            stream.Seek(packedSize, soCurrent);
        }
    } catch (...) {
        return aeLoadFileTable;
    }
}

TZLibPackedFile* TZLibUnpacker::FindFile(const std::string& name)
{
    const std::string wanted = AsciiLowerCase(name);
    for (auto& file : FFiles)
        if (AsciiLowerCase(file->Name) == wanted)
            return file.get();
    return nullptr;
}

} // namespace installer
