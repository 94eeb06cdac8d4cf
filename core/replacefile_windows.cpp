/*
 * Replaces a file's content on Windows through a named temporary beside the resolved target. The
 * constructor refuses folders and devices, removes leftovers for the same name, and creates the
 * temporary with CREATE_NEW and no delete sharing, wrapped in a CRT descriptor. Sharing rules
 * replace the POSIX locks: a temporary still open for writing cannot be deleted by another
 * replacement's cleanup. commit flushes, closes and moves the temporary over the target; the
 * destructor deletes a temporary that was never committed.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "error.h"
#include "replacefile.h"
#include "widepath.h"

namespace velumo {
namespace {

void atStage(std::string_view stage) {
    if (replacementTestHooks().atStage) replacementTestHooks().atStage(stage);
}

// Either slash counts as a separator.
size_t lastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

std::string folderOf(const std::string& path) {
    const size_t separator = lastSeparator(path);
    if (separator == std::string::npos) return ".";
    // "C:/" and "/" stay folders of their own.
    if (separator == 0 || (separator == 2 && path[1] == ':')) return path.substr(0, separator + 1);
    return path.substr(0, separator);
}

std::string nameOf(const std::string& path) { return path.substr(lastSeparator(path) + 1); }

std::string inFolder(const std::string& folder, const std::string& name) {
    // Adds a separator only when none ends the folder: "C:/" and "n" give "C:/n".
    return folder.ends_with('/') || folder.ends_with('\\') ? folder + name : folder + '/' + name;
}

// The handle belongs to the descriptor; closing fd closes it too.
HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// Removes the temporary files for name in folder. One still being written is open without
// leave to delete it, so Windows refuses its removal: a running replacement keeps its file.
int removeLeftovers(const std::string& folder, const std::string& name) {
    const std::string prefix = TemporaryReplacementPrefix(name);
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileW(WidePath(inFolder(folder, prefix + '*')).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    std::vector<std::string> names;
    do {
        const std::string entry = Utf8Path(found.cFileName);
        if (entry.size() == prefix.size() + 8 && entry.starts_with(prefix) &&
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
                0) {
            names.push_back(entry);
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    int removed = 0;
    for (const std::string& leftover : names) {
        // Deletion of a file still open by a running replacement fails and is not counted.
        if (::DeleteFileW(WidePath(inFolder(folder, leftover)).c_str())) ++removed;
    }
    return removed;
}

// The path of an open file without the "\\?\" that the system puts in front.
std::string finalPathOf(HANDLE file) {
    // Grows to the length the call asks for and tries again until the path fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            ::GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
        if (length == 0) return {};
        if (length < buffer.size()) {
            std::wstring path(buffer.data(), length);
            // "\\?\UNC\server\share" becomes "\\server\share", "\\?\C:\x" becomes "C:\x".
            if (path.starts_with(L"\\\\?\\UNC\\")) {
                path = L"\\\\" + path.substr(8);
            } else if (path.starts_with(L"\\\\?\\")) {
                path = path.substr(4);
            }
            return Utf8Path(path);
        }
        buffer.resize(length + 1);
    }
}

}  // namespace

std::string FollowLinks(const std::string& path) {
    const std::wstring wide = WidePath(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    // Only reparse points are resolved; any other or missing path comes back unchanged.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return path;
    }
    const HANDLE file =
        ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return path;
    std::string target = finalPathOf(file);
    ::CloseHandle(file);
    // When the final path cannot be learnt, the given path is kept.
    return target.empty() ? path : target;
}

std::string FileReplacement::causeOf(int error) {
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return "kein Speicherplatz mehr frei";
        case ERROR_WRITE_PROTECT:
            return "Datenträger schreibgeschützt";
        case ERROR_FILE_TOO_LARGE:
            return "Datei zu groß für die erlaubte Dateigröße";
        default:
            return "Systemfehler " + std::to_string(error);
    }
}

FileReplacement::FileReplacement(const std::string& path, std::string failureNote)
    : path_(path), failureNote_(std::move(failureNote)) {
    const Error cannotCreate("Datei " + path_ + " kann nicht erstellt werden");
    const std::string target = FollowLinks(path);
    // A missing target is allowed; only folders and devices are refused.
    const DWORD attributes = ::GetFileAttributesW(WidePath(target).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        throw Error("Datei " + path_ +
                    " ist keine gewöhnliche Datei (sondern etwa ein Ordner, ein Gerät oder eine "
                    "Pipe) und wird nicht ersetzt");
    }
    folder_ = folderOf(target);
    name_ = nameOf(target);
    // No lock is taken: a temporary in use cannot be deleted, so cleanup spares it.
    removeLeftovers(folder_, name_);

    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        temporary_ = NewTemporaryReplacementName(name_);
        // Without FILE_SHARE_DELETE nobody removes the file while it is written.
        const HANDLE file =
            ::CreateFileW(WidePath(inFolder(folder_, temporary_)).c_str(), GENERIC_WRITE,
                          FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            temporary_.clear();
            // Only a name already taken tries again; any other error stops.
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
            continue;
        }
        // The descriptor takes over the handle; on failure the handle is closed and the file
        // deleted here.
        fd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
        if (fd_ < 0) {
            ::CloseHandle(file);
            ::DeleteFileW(WidePath(inFolder(folder_, temporary_)).c_str());
            temporary_.clear();
            break;
        }
    }
    if (fd_ < 0) throw cannotCreate;
}

FileReplacement::~FileReplacement() {
    if (fd_ >= 0) ::_close(fd_);
    if (!committed_ && !temporary_.empty()) {
        ::DeleteFileW(WidePath(inFolder(folder_, temporary_)).c_str());
    }
}

bool FileReplacement::write(const char* data, size_t size) {
    while (size > 0) {
        DWORD written = 0;
        // WriteFile counts in a DWORD, so the data goes in pieces of at most 2^30 bytes.
        const auto piece = static_cast<DWORD>(std::min<size_t>(size, DWORD{1} << 30));
        if (!::WriteFile(handleOf(fd_), data, piece, &written, nullptr) || written == 0) {
            error_ = static_cast<int>(::GetLastError());
            // A zero-byte write with no error code counts as a full disk.
            if (error_ == 0) error_ = ERROR_DISK_FULL;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Windows has no hint to start writing a range back; flushing what is written so far, on the
// writer's own thread, keeps the disk busy while the rest is made and leaves little for commit.
void FileReplacement::startWriteBack(uint64_t, uint64_t) { ::FlushFileBuffers(handleOf(fd_)); }

void FileReplacement::commit() {
    atStage("sync");
    // Flushed before the move so the target name never points at unwritten data.
    if (!::FlushFileBuffers(handleOf(fd_))) fail(static_cast<int>(::GetLastError()));
    // A file open without leave to delete it cannot be moved: close it first.
    ::_close(fd_);
    // Marked closed so the destructor does not close it twice; a failed move still leaves
    // temporary_ for the destructor to delete.
    fd_ = -1;
    atStage("rename");
    if (!::MoveFileExW(WidePath(inFolder(folder_, temporary_)).c_str(),
                       WidePath(inFolder(folder_, name_)).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        throw Error("Datei " + path_ + " kann nicht erstellt werden");
    }
    committed_ = true;
}

int RemoveReplacementLeftovers(const std::string& path) {
    const std::string target = FollowLinks(path);
    // Runs without any check for a running replacement; sharing rules alone keep its file.
    return removeLeftovers(folderOf(target), nameOf(target));
}

}  // namespace velumo
