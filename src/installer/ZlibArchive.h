#pragma once
// Reader of the module archive: a chain of entries, each a 12-byte header
// ("px", name length, packed size, size; little-endian), the name and one
// zlib stream, ended by an empty header.
#include "installer/System.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace installer {

enum TArchiveError : int {
    aeOk = 0,
    aeNoInputStream = 1,
    aeNoOutputStream = 2,
    aeWriteEof = 3,
    aeWriteEofIo = 4,
    aeAppend = 5,
    aeAppendIo = 6,
    aeLoadFileTable = 7,
    aeCompress = 8,
    aeUncompress = 9,
};

// The text of an archive error code, in windows-1250.
std::string ArchiveErrorText(int code);

class TZLibAbstractArchive {
public:
    virtual ~TZLibAbstractArchive() = default;
};

// A window on another stream that ends at a fixed absolute position, so the
// decompressor cannot read into the next entry.
class TVirtualSizeStream : public TStream {
public:
    explicit TVirtualSizeStream(TStream& inner) : FInner(inner), FVirtualSize(inner.Size()) {}
    void SetSize(std::int64_t newSize) override { FVirtualSize = newSize; }
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;

private:
    std::int64_t Room();
    TStream& FInner;
    std::int64_t FVirtualSize;
};

class TZLibPackedFile {
public:
    std::string Name;
    std::uint32_t PackedSize = 0;
    std::uint32_t Size = 0;
    std::int64_t DataOffset = 0;
    TStream* Source = nullptr; // not owned; must outlive the entry

    // Unpacks into target at its current position: aeOk, aeNoInputStream,
    // aeNoOutputStream or aeUncompress.
    int Extract(TStream* target) const;
};

class TZLibUnpacker : public TZLibAbstractArchive {
public:
    // Reads the table from the stream's current position: aeOk or aeLoadFileTable.
    int LoadFileTable(TStream& stream);
    void Clear() { FFiles.clear(); }
    int Count() const { return static_cast<int>(FFiles.size()); }
    TZLibPackedFile& File(int index) { return *FFiles[static_cast<std::size_t>(index)]; }
    // First entry whose name equals name with A..Z folded.
    TZLibPackedFile* FindFile(const std::string& name);

private:
    std::vector<std::unique_ptr<TZLibPackedFile>> FFiles;
};

} // namespace installer
