/*
 * Decides whether two paths name one file by comparing device and inode numbers. When neither path
 * exists, it compares the name parts and the identities of the folders instead.
 */
#include <sys/stat.h>

#include "fileidentity.h"
#include "replacefile.h"

namespace velumo {
namespace {

bool sameNode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder part and the name part of a path; "." for a bare name.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    // "/x" splits into "/" and "x", so the root is never an empty folder.
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
    struct stat infoA {};
    struct stat infoB {};
    const bool existsA = ::stat(a.c_str(), &infoA) == 0;
    const bool existsB = ::stat(b.c_str(), &infoB) == 0;
    // If exactly one of the paths exists, they cannot name the same file.
    if (existsA || existsB) return existsA && existsB && sameNode(infoA, infoB);
    // Both paths pass through FollowLinks before they are split. Their names are then compared
    // byte for byte, and their folders by device and inode.
    const auto [folderA, nameA] = splitPath(FollowLinks(a));
    const auto [folderB, nameB] = splitPath(FollowLinks(b));
    return nameA == nameB && ::stat(folderA.c_str(), &infoA) == 0 &&
           ::stat(folderB.c_str(), &infoB) == 0 && sameNode(infoA, infoB);
}

}  // namespace velumo
