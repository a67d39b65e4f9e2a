#include "ArchiveBuilder.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <zlib.h>

namespace installer::test {

std::string ArchiveBuilder::Header(std::uint16_t magic, std::uint16_t nameLength, std::uint32_t packed, std::uint32_t size)
{
    std::string h(12, '\0');
    auto put = [&h](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            h[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(0, magic, 2);
    put(2, nameLength, 2);
    put(4, packed, 4);
    put(8, size, 4);
    return h;
}

std::string ArchiveBuilder::Compress(const std::string& data)
{
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    std::string out(length, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(data.data()),
                  static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("compress2");
    out.resize(length);
    return out;
}

ArchiveBuilder& ArchiveBuilder::Add(const std::string& name, const std::string& data)
{
    return AddRaw(name, Compress(data), static_cast<std::uint32_t>(data.size()));
}

ArchiveBuilder& ArchiveBuilder::AddRaw(const std::string& name, const std::string& packed, std::uint32_t size)
{
    FBytes += Header(0x7870, static_cast<std::uint16_t>(name.size()), static_cast<std::uint32_t>(packed.size()), size);
    FBytes += name;
    FBytes += packed;
    return *this;
}

ArchiveBuilder& ArchiveBuilder::EndHeader()
{
    FBytes += Header(0x7870, 0, 0, 0);
    return *this;
}

std::string NoiseBytes(std::size_t length, std::uint32_t seed)
{
    std::string out(length, '\0');
    std::uint32_t x = seed ? seed : 1;
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xFF);
    }
    return out;
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

} // namespace installer::test
