#pragma once
// Builds installer archives the way the module packager does: per file a
// 12-byte header ("px", name length, packed size, size), the name and the
// zlib stream, then an empty end header.
#include <cstdint>
#include <string>
#include <vector>

namespace installer::test {

class ArchiveBuilder {
public:
    ArchiveBuilder& Add(const std::string& name, const std::string& data);
    // An entry whose compressed bytes are given as they are.
    ArchiveBuilder& AddRaw(const std::string& name, const std::string& packed, std::uint32_t size);
    ArchiveBuilder& EndHeader();
    const std::string& Bytes() const { return FBytes; }

    static std::string Compress(const std::string& data);
    static std::string Header(std::uint16_t magic, std::uint16_t nameLength, std::uint32_t packed, std::uint32_t size);

private:
    std::string FBytes;
};

// Bytes that zlib cannot compress much, of the given length.
std::string NoiseBytes(std::size_t length, std::uint32_t seed);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& data);

} // namespace installer::test
