// The digests over OpenSSL's EVP contexts and zlib's crc32_z.
#include "catalogue/digest.hpp"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace catalogue {
namespace {

// Owns one EVP digest context from construction to destruction. Copying is deleted because two
// owners would free the same context twice.
struct EvpContext {
    EVP_MD_CTX* ctx;

    explicit EvpContext(const EVP_MD* md) : ctx(EVP_MD_CTX_new())
    {
        // A constructor that throws never reaches its destructor, so the context is freed here;
        // EVP_MD_CTX_free accepts null, which covers a failed allocation too.
        if (ctx == nullptr || EVP_DigestInit_ex(ctx, md, nullptr) != 1) {
            EVP_MD_CTX_free(ctx);
            throw std::runtime_error("OpenSSL could not start a digest");
        }
    }
    ~EvpContext() { EVP_MD_CTX_free(ctx); }
    EvpContext(const EvpContext&) = delete;
    EvpContext& operator=(const EvpContext&) = delete;

    void update(std::span<const std::uint8_t> bytes)
    {
        // An empty span may carry a null pointer, so it is skipped and leaves the digest as it
        // was.
        if (!bytes.empty() && EVP_DigestUpdate(ctx, bytes.data(), bytes.size()) != 1)
            throw std::runtime_error("OpenSSL could not go on with a digest");
    }
    template <std::size_t N>
    std::array<std::uint8_t, N> finish()
    {
        // OpenSSL writes as many bytes as the algorithm yields, so the buffer has room for the
        // longest digest. The length test then catches an N that does not match the algorithm
        // chosen at construction.
        std::array<std::uint8_t, EVP_MAX_MD_SIZE> out{};
        unsigned length = 0;
        if (EVP_DigestFinal_ex(ctx, out.data(), &length) != 1 || length != N)
            throw std::runtime_error("OpenSSL could not finish a digest");
        std::array<std::uint8_t, N> digest{};
        std::copy_n(out.begin(), N, digest.begin());
        return digest;
    }
};

} // namespace

struct Sha256Builder::Context {
    EvpContext sha256{EVP_sha256()};
};

Sha256Builder::Sha256Builder() : context_(std::make_unique<Context>()) {}
// Defined here, where Context is complete, because unique_ptr needs the whole type to delete it.
Sha256Builder::~Sha256Builder() = default;

void Sha256Builder::update(std::span<const std::uint8_t> bytes)
{
    context_->sha256.update(bytes);
}

Sha256 Sha256Builder::finish()
{
    return context_->sha256.finish<std::tuple_size_v<Sha256>>();
}

Sha256 sha256(std::span<const std::uint8_t> bytes)
{
    Sha256Builder b;
    b.update(bytes);
    return b.finish();
}

struct FileDigester::Contexts {
    EvpContext md5{EVP_md5()};
    EvpContext sha1{EVP_sha1()};
    EvpContext sha256{EVP_sha256()};
};

// Called with Z_NULL, crc32_z gives the starting value that the first update continues from.
FileDigester::FileDigester()
    : contexts_(std::make_unique<Contexts>()), crc32_(static_cast<std::uint32_t>(::crc32_z(0, Z_NULL, 0)))
{
}
FileDigester::~FileDigester() = default;

void FileDigester::update(std::span<const std::uint8_t> bytes)
{
    size_ += bytes.size();
    crc32_ = static_cast<std::uint32_t>(::crc32_z(crc32_, bytes.data(), bytes.size()));
    contexts_->md5.update(bytes);
    contexts_->sha1.update(bytes);
    contexts_->sha256.update(bytes);
}

FileDigests FileDigester::finish()
{
    FileDigests d;
    d.size = size_;
    d.crc32 = crc32_;
    d.md5 = contexts_->md5.finish<std::tuple_size_v<Md5>>();
    d.sha1 = contexts_->sha1.finish<std::tuple_size_v<Sha1>>();
    d.sha256 = contexts_->sha256.finish<std::tuple_size_v<Sha256>>();
    return d;
}

FileDigests file_digests(std::span<const std::uint8_t> bytes)
{
    FileDigester d;
    d.update(bytes);
    return d.finish();
}

std::string hex(std::span<const std::uint8_t> bytes)
{
    constexpr char DIGITS[] = "0123456789abcdef";
    std::string s;
    s.reserve(2 * bytes.size());
    for (const std::uint8_t b : bytes) {
        // High digit first: 0xAF gives "a", then "f".
        s += DIGITS[b >> 4];
        s += DIGITS[b & 0x0F];
    }
    return s;
}

std::string crc32_hex(std::uint32_t crc)
{
    // Most significant byte first, whatever the machine's byte order, with leading zeros kept:
    // 0x0000ABCD becomes "0000abcd".
    const std::array<std::uint8_t, 4> bytes = {static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
                                               static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)};
    return hex(bytes);
}

} // namespace catalogue
