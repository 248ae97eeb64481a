// Digests of bytes as catalogues list them: CRC32 through zlib, MD5, SHA-1
// and SHA-256 through OpenSSL's EVP interface; none written by hand.
//
// Each digest can be fed in pieces, so a file of any size is hashed as it
// is read. A failure inside OpenSSL (which only a lack of memory brings)
// throws std::runtime_error; nothing else fails.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace catalogue {

using Md5 = std::array<std::uint8_t, 16>;
using Sha1 = std::array<std::uint8_t, 20>;
using Sha256 = std::array<std::uint8_t, 32>;

// SHA-256 fed in pieces.
class Sha256Builder {
public:
    Sha256Builder();
    ~Sha256Builder();
    Sha256Builder(const Sha256Builder&) = delete;
    Sha256Builder& operator=(const Sha256Builder&) = delete;

    void update(std::span<const std::uint8_t> bytes);
    // The digest of everything fed; the builder is spent.
    Sha256 finish();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

Sha256 sha256(std::span<const std::uint8_t> bytes);

// What catalogues list of a file.
struct FileDigests {
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    Md5 md5{};
    Sha1 sha1{};
    Sha256 sha256{};
};

// The four digests and the size, fed in pieces.
class FileDigester {
public:
    FileDigester();
    ~FileDigester();
    FileDigester(const FileDigester&) = delete;
    FileDigester& operator=(const FileDigester&) = delete;

    void update(std::span<const std::uint8_t> bytes);
    // The digests of everything fed; the digester is spent.
    FileDigests finish();

private:
    struct Contexts;
    std::unique_ptr<Contexts> contexts_;
    std::uint64_t size_ = 0;
    std::uint32_t crc32_;
};

FileDigests file_digests(std::span<const std::uint8_t> bytes);

// Lowercase hex of `bytes`, two digits a byte.
std::string hex(std::span<const std::uint8_t> bytes);
// A CRC32 as catalogues write it: 8 lowercase hex digits.
std::string crc32_hex(std::uint32_t crc);

} // namespace catalogue
