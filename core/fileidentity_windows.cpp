#include <windows.h>

#include <optional>
#include <utility>

#include "fileidentity.h"
#include "replacefile.h"
#include "widepath.h"

namespace velumo {
namespace {

// A file's identity: its volume and its index there, which every name of it shares.
using Identity = std::pair<DWORD, ULONGLONG>;

std::optional<Identity> identityOf(const std::string& path) {
    const HANDLE file = ::CreateFileW(WidePath(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(file, &info);
    ::CloseHandle(file);
    if (!known) return std::nullopt;
    return Identity{info.dwVolumeSerialNumber,
                    (ULONGLONG{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// The folder part and the name part of a path; "." for a bare name.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    const size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos) return {".", path};
    return {path.substr(0, separator + 1), path.substr(separator + 1)};
}

// Windows takes names alike when they differ only in case.
bool sameName(const std::string& a, const std::string& b) {
    const std::wstring wideA = WidePath(a);
    const std::wstring wideB = WidePath(b);
    return ::CompareStringOrdinal(wideA.c_str(), static_cast<int>(wideA.size()), wideB.c_str(),
                                  static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
    const std::optional<Identity> identityA = identityOf(a);
    const std::optional<Identity> identityB = identityOf(b);
    if (identityA || identityB) return identityA == identityB;
    const auto [folderA, nameA] = splitPath(FollowLinks(a));
    const auto [folderB, nameB] = splitPath(FollowLinks(b));
    if (!sameName(nameA, nameB)) return false;
    const std::optional<Identity> inA = identityOf(folderA);
    return inA && inA == identityOf(folderB);
}

}  // namespace velumo
