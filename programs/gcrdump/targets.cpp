// Naming images and following their names to the files written.
#include "targets.hpp"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "cli.hpp"
#include "support/naming.hpp"

namespace gcrdump {
namespace {

// The length of the symbolic-link chain the system follows itself.
constexpr int MAX_LINKS = 40;

std::optional<FileIdentity> identity_from(const struct stat& st)
{
    return FileIdentity{st.st_dev, st.st_ino};
}

} // namespace

std::optional<FileIdentity> identity_of(const std::string& name)
{
    if (name == STANDARD_STREAM)
        return identity_of_descriptor(STDIN_FILENO);
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0)
        return std::nullopt;
    return identity_from(st);
}

std::optional<FileIdentity> identity_of_descriptor(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return identity_from(st);
}

std::string image_beside(const std::string& dump, std::string_view extension)
{
    return support::replace_last_extension(dump, extension);
}

std::string resolved_target(const std::string& name)
{
    namespace fs = std::filesystem;
    fs::path path = name;
    for (int i = 0; i < MAX_LINKS; ++i) {
        struct stat st {};
        // A name that does not exist ends the walk just as a plain file does, so a dangling link
        // yields the name it points to.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        // Some links, such as those under /proc, report a size of 0, so PATH_MAX stands in for it.
        // readlink adds no terminating NUL, hence the string built from exactly n bytes.
        std::vector<char> text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(path.c_str(), text.data(), text.size() - 1);
        if (n < 0)
            break;
        const fs::path target(std::string(text.data(), static_cast<std::size_t>(n)));
        // A relative target counts from the link's own folder: "out/a.g64" pointing to "../b.g64"
        // becomes "out/../b.g64". The ".." stays, since removing it as text would go wrong when
        // "out" is itself a link.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path.string();
}

std::string target_key(const std::string& name)
{
    namespace fs = std::filesystem;
    const fs::path target = resolved_target(name);
    fs::path folder = target.parent_path();
    // A bare "a.g64" has an empty parent path, which canonical could not resolve.
    if (folder.empty())
        folder = ".";
    std::error_code ec;
    fs::path canonical = fs::canonical(folder, ec);
    if (ec)
        canonical = fs::absolute(folder, ec).lexically_normal();
    // Only the folder is resolved on disk, so the image itself need not exist yet.
    return (canonical / target.filename()).string();
}

} // namespace gcrdump
