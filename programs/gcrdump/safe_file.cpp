// The safe write: temporary file, sync, one rename, folder sync; and the
// signal handlers that leave no temporary file behind.
#include "safe_file.hpp"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "cli.hpp"
#include "system_error.hpp"

namespace gcrdump {
namespace {

// The temporary files being written. A signal handler can only reach what
// lies in static storage and can only use atomics there, so this one table
// is the program's shared state: a writer claims an entry, copies the
// temporary's name into it and marks it live; the handler unlinks every
// live name. Entries enough for every conversion running at once, the
// disk map and a few to spare.
struct TemporaryEntry {
    std::atomic<bool> claimed{false};
    std::atomic<bool> live{false};
    std::array<char, PATH_MAX> path{};
};
constexpr std::size_t TEMPORARY_ENTRIES = 264;
std::array<TemporaryEntry, TEMPORARY_ENTRIES> temporaries;

// SIGPIPE is not among them: the program ignores it, so a reader of its
// output that goes away costs the output only, never an image.
constexpr std::array<int, 3> CLEANUP_SIGNALS = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_temporaries_and_end(int signal_number)
{
    for (auto& entry : temporaries)
        if (entry.live.load())
            ::unlink(entry.path.data());
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

// A temporary file's entry in the table, for as long as the file exists.
class Registration {
public:
    explicit Registration(const std::string& path)
    {
        if (path.size() >= PATH_MAX)
            return;
        for (auto& entry : temporaries) {
            bool expected = false;
            if (entry.claimed.compare_exchange_strong(expected, true)) {
                std::memcpy(entry.path.data(), path.c_str(), path.size() + 1);
                entry.live.store(true);
                entry_ = &entry;
                return;
            }
        }
    }
    ~Registration()
    {
        if (entry_ != nullptr) {
            entry_->live.store(false);
            entry_->claimed.store(false);
        }
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    bool registered() const { return entry_ != nullptr; }

private:
    TemporaryEntry* entry_ = nullptr;
};

bool write_all(int fd, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

std::string cannot_write(const std::string& target, int error)
{
    return "cannot write " + target + ": " + system_reason(error);
}

bool is_protected(const std::string& path, const SafeWrite& how)
{
    const auto id = identity_of(path);
    return id && std::find(how.protect.begin(), how.protect.end(), *id) != how.protect.end();
}

// A device or FIFO takes the bytes as they come; there is no file to keep.
std::optional<std::string> write_directly(const std::string& target, const std::string& path,
                                          std::span<const std::uint8_t> bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return cannot_write(target, errno);
    const bool written = write_all(fd, bytes);
    const int write_error = errno;
    if (::close(fd) != 0 && written)
        return cannot_write(target, errno);
    if (!written)
        return cannot_write(target, write_error);
    return std::nullopt;
}

// Creates a temporary file beside `path` with the mode a new file gets
// (0666 less the umask); gives its descriptor and name, or -1 and errno.
int create_temporary(const std::filesystem::path& path, std::string& name)
{
    std::random_device random;
    // Hidden, and named for the file it becomes.
    std::string base = ".";
    base += path.filename().string();
    base += ".gcrdump-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "%ld-%08x", static_cast<long>(::getpid()), random());
        name = (path.parent_path() / (base + suffix)).string();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// The last step: the temporary takes the target's name.
int put_in_place(const std::string& temporary, const std::string& path, bool replace)
{
    if (replace)
        return ::rename(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // A file system without RENAME_NOREPLACE: a hard link cannot replace
    // a file either.
    if (::link(temporary.c_str(), path.c_str()) != 0)
        return errno;
    ::unlink(temporary.c_str());
    return 0;
}

int sync_folder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    // Some file systems cannot sync a folder; that loses nothing.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        error = errno;
    ::close(fd);
    return error;
}

// Writes the image to standard output; nothing, or why it could not.
std::optional<std::string> write_to_stream(std::FILE* out, std::span<const std::uint8_t> bytes,
                                           std::span<const FileIdentity> dumps)
{
    const int fd = ::fileno(out);
    if (::isatty(fd) == 1)
        return "standard output is a terminal; redirect it to a file or a pipe";
    if (const auto id = identity_of_descriptor(fd))
        for (const FileIdentity& dump : dumps)
            if (*id == dump)
                return "standard output is a dump of this call; it is never written over";
    errno = 0;
    if ((!bytes.empty() && std::fwrite(bytes.data(), bytes.size(), 1, out) != 1) || std::fflush(out) != 0)
        return "cannot write standard output: " + system_reason(errno != 0 ? errno : EIO);
    return std::nullopt;
}

} // namespace

std::optional<std::string> write_safely(const std::string& target, std::span<const std::uint8_t> bytes,
                                        const SafeWrite& how)
{
    namespace fs = std::filesystem;
    const fs::path path = resolved_target(target);
    if (is_protected(path, how))
        return target + " is a dump of this call; it is never written over";

    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode))
            return write_directly(target, path, bytes);
        if (S_ISDIR(st.st_mode))
            return cannot_write(target, EISDIR);
        if (!how.replace)
            return target + " exists (use -f to replace it)";
    }

    fs::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    std::string temporary;
    const int fd = create_temporary(folder / path.filename(), temporary);
    if (fd < 0)
        return cannot_write(target, errno);
    const Registration registration(temporary);

    int error = 0;
    if (!write_all(fd, bytes) || ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    // The dump may have taken the name since the first look.
    if (error == 0 && is_protected(path, how)) {
        ::unlink(temporary.c_str());
        return target + " is a dump of this call; it is never written over";
    }
    if (error == 0)
        error = put_in_place(temporary, path, how.replace);
    if (error != 0) {
        ::unlink(temporary.c_str());
        if (error == EEXIST)
            return target + " exists (use -f to replace it)";
        return cannot_write(target, error);
    }
    if (const int synced = sync_folder(folder); synced != 0)
        return "wrote " + target + ", but cannot sync its folder: " + system_reason(synced);
    return std::nullopt;
}

std::optional<std::string> write_image(const std::string& name, std::span<const std::uint8_t> bytes,
                                       const SafeWrite& how, std::FILE* out)
{
    if (name == STANDARD_STREAM)
        return write_to_stream(out, bytes, how.protect);
    return write_safely(name, bytes, how);
}

void remove_temporaries_on_signals()
{
    struct sigaction action {};
    action.sa_handler = remove_temporaries_and_end;
    sigemptyset(&action.sa_mask);
    for (const int s : CLEANUP_SIGNALS)
        sigaddset(&action.sa_mask, s);
    for (const int s : CLEANUP_SIGNALS) {
        struct sigaction old {};
        // A signal the caller's shell ignores (nohup, a background job)
        // stays ignored.
        if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(s, &action, nullptr);
    }
}

} // namespace gcrdump
