/*
 * Replaces a file's content by writing a temporary file in the target's folder and renaming it
 * over the target on commit. The constructor resolves links to the real target, opens its folder,
 * removes leftover temporaries when it wins the folder's exclusive flock, then holds a shared
 * flock and opens an unnamed O_TMPFILE file, or else a named temporary. write and startWriteBack
 * fill it; commit fsyncs it, gives an unnamed file a name with linkat, renames it over the target
 * and fsyncs the folder. The destructor closes both descriptors and unlinks a named temporary that
 * was never committed.
 */
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "error.h"
#include "replacefile.h"

namespace velumo {
namespace {

void atStage(std::string_view stage) {
    // Lets a hook observe each named stage; with no hook set this does nothing.
    if (replacementTestHooks().atStage) replacementTestHooks().atStage(stage);
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "a/b" gives "a", "/x" gives "/", and "x" gives ".".
    return slash == 0 ? "/" : path.substr(0, slash);
}

// With no slash, npos + 1 wraps to 0, so "x" stays "x" while "a/b" gives "b".
std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Removes the temporary files for name in the folder open as folderFd; the caller holds the
// folder's exclusive lock, so no replacement is using any of them.
int removeLeftovers(int folderFd, const std::string& name) {
    // Listed through a duplicate because closedir closes the descriptor fdopendir takes, and
    // folderFd is still needed for fstatat and unlinkat below.
    const int listFd = ::dup(folderFd);
    // A folder that cannot be listed counts as zero removed.
    if (listFd < 0) return 0;
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr) {
        ::close(listFd);
        return 0;
    }
    const std::string prefix = TemporaryReplacementPrefix(name);
    // Names are gathered first and removed only after the listing is closed, so unlinking never
    // runs during readdir.
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        // Only the prefix followed by exactly eight more characters matches.
        if (entryName.size() == prefix.size() + 8 && entryName.starts_with(prefix)) {
            found.push_back(entryName);
        }
    }
    ::closedir(dir);
    int removed = 0;
    for (const std::string& leftover : found) {
        struct stat info {};
        // AT_SYMLINK_NOFOLLOW with S_ISREG means a link or folder bearing a matching name is left
        // alone.
        if (::fstatat(folderFd, leftover.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && ::unlinkat(folderFd, leftover.c_str(), 0) == 0) {
            ++removed;
        }
    }
    return removed;
}

// A folder in which files can be created but not removed or renamed away: a temporary file
// there could never be removed.
bool appendOnly(int folderFd) {
    int flags = 0;
    // A filesystem that rejects this ioctl counts as not append-only.
    if (::ioctl(folderFd, FS_IOC_GETFLAGS, &flags) != 0) return false;
    return (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

}  // namespace

std::string FollowLinks(const std::string& path) {
    std::string current = path;
    // At most 40 hops, so a loop of links ends at whatever path was last reached.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        // A path that is missing or not a link is the answer itself.
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        // Room for st_size bytes plus one, or 256 when st_size is 0; a result that fills the
        // buffer may be cut short, so the link path is kept instead.
        std::vector<char> target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<size_t>(length) >= target.size()) return current;
        std::string next(target.data(), static_cast<size_t>(length));
        // A relative target counts from the link's folder: link "/a/l" pointing to "x" gives
        // "/a/x".
        current = next.starts_with('/') ? next : folderOf(current) + '/' + next;
    }
    return current;
}

std::string FileReplacement::causeOf(int error) {
    switch (error) {
        case ENOSPC:
            return "kein Speicherplatz mehr frei";
        case EDQUOT:
            return "Speicherkontingent (Quota) erschöpft";
        case EIO:
            return "Ein-/Ausgabefehler";
        case EFBIG:
            return "Datei zu groß für die erlaubte Dateigröße";
        case EROFS:
            return "Dateisystem nur lesbar";
        default:
            return std::string("Systemfehler ") + std::to_string(error) + " (" +
                   std::strerror(error) + ")";
    }
}

FileReplacement::FileReplacement(const std::string& path, std::string failureNote)
    : path_(path), failureNote_(std::move(failureNote)) {
    // Built once so every creation failure throws the same message.
    const Error cannotCreate("Datei " + path_ + " kann nicht erstellt werden");
    const std::string target = FollowLinks(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        throw Error("Datei " + path_ +
                    " ist keine gewöhnliche Datei (sondern etwa ein Ordner, ein Gerät oder eine "
                    "Pipe) und wird nicht ersetzt");
    }
    // Folder and name come from the resolved target, so commit replaces the link's target and
    // leaves the link in place.
    folder_ = folderOf(target);
    name_ = nameOf(target);
    folderFd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) throw cannotCreate;
    // Closed by hand because a throwing constructor does not run the destructor.
    if (appendOnly(folderFd_)) {
        ::close(folderFd_);
        throw cannotCreate;
    }
    // Every replacement holds the folder's shared lock while it runs; whoever gets the
    // exclusive one knows that no temporary file there is in use.
    if (::flock(folderFd_, LOCK_EX | LOCK_NB) == 0) removeLeftovers(folderFd_, name_);
    ::flock(folderFd_, LOCK_SH);

    if (!replacementTestHooks().unnamedUnavailable) {
        // An O_TMPFILE file has no name, so nothing is left behind if the process dies before
        // commit.
        fd_ = ::openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    }
    if (fd_ < 0) createNamed();
    if (fd_ < 0) {
        ::close(folderFd_);
        throw cannotCreate;
    }
    // The new file keeps the replaced file's permission bits; a new target gets 0666 less the
    // umask.
    if (exists) ::fchmod(fd_, existing.st_mode & 07777);
}

void FileReplacement::createNamed() {
    // Up to 16 names; only EEXIST tries another one, any other error stops.
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        temporary_ = NewTemporaryReplacementName(name_);
        fd_ =
            ::openat(folderFd_, temporary_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    // Cleared so the destructor never unlinks a name this object did not create.
    if (fd_ < 0) temporary_.clear();
}

FileReplacement::~FileReplacement() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temporary_.empty()) ::unlinkat(folderFd_, temporary_.c_str(), 0);
    if (folderFd_ >= 0) ::close(folderFd_);
}

// Loops over partial writes and retries EINTR; a write of zero bytes is recorded as ENOSPC.
bool FileReplacement::write(const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error_ = written < 0 ? errno : ENOSPC;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Only starts write-back without waiting, and its result is ignored; durability comes from the
// fsync in commit.
void FileReplacement::startWriteBack(uint64_t from, uint64_t length) {
    ::sync_file_range(fd_, static_cast<off_t>(from), static_cast<off_t>(length),
                      SYNC_FILE_RANGE_WRITE);
}

void FileReplacement::commit() {
    atStage("sync");
    if (::fsync(fd_) != 0) fail(errno);
    if (temporary_.empty()) {
        // The unnamed file gets a name of its own first: a link cannot replace a file.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; attempt < 16 && temporary_.empty(); ++attempt) {
            temporary_ = NewTemporaryReplacementName(name_);
            // AT_EMPTY_PATH needs a privilege the process may lack, so linking through
            // /proc/self/fd follows as a second try.
            if (::linkat(fd_, "", folderFd_, temporary_.c_str(), AT_EMPTY_PATH) != 0 &&
                ::linkat(AT_FDCWD, self.c_str(), folderFd_, temporary_.c_str(),
                         AT_SYMLINK_FOLLOW) != 0) {
                const int error = errno;
                temporary_.clear();
                if (error != EEXIST) break;
            }
        }
        if (temporary_.empty()) throw Error("Datei " + path_ + " kann nicht erstellt werden");
    }
    atStage("rename");
    // Both names lie in the same folder, so the rename swaps the target for the new content in one
    // step.
    if (::renameat(folderFd_, temporary_.c_str(), folderFd_, name_.c_str()) != 0) {
        throw Error("Datei " + path_ + " kann nicht erstellt werden");
    }
    // Set before the folder fsync so the destructor never unlinks the new content; the folder
    // fsync makes the rename durable.
    committed_ = true;
    ::fsync(folderFd_);
}

int RemoveReplacementLeftovers(const std::string& path) {
    const std::string target = FollowLinks(path);
    const int folderFd = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return 0;
    int removed = 0;
    // Cleans only when no replacement in that folder holds the shared lock; otherwise 0 is
    // returned.
    if (::flock(folderFd, LOCK_EX | LOCK_NB) == 0)
        removed = removeLeftovers(folderFd, nameOf(target));
    ::close(folderFd);
    return removed;
}

}  // namespace velumo
