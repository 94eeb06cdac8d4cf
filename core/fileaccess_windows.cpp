/*
 * Opens, measures and reads a file through Win32 calls. InputFile keeps the HANDLE cast to
 * intptr_t in handle_ until its destructor closes it, and every failure throws an Error naming the
 * path.
 */
#include <windows.h>

#include <algorithm>

#include "error.h"
#include "fileaccess.h"
#include "widepath.h"

namespace velumo {
namespace {

[[noreturn]] void cannotOpen(const std::string& path) {
    throw Error("Datei " + path + " kann nicht geöffnet werden");
}

// Turns the stored intptr_t back into the HANDLE it was made from.
HANDLE native(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

InputFile::InputFile(const std::string& path) : path_(path) {
    // Others may go on writing, renaming or deleting the file while it is read, as on Linux.
    const HANDLE file = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) cannotOpen(path);
    // Pipes, consoles and other devices are not FILE_TYPE_DISK, so they are closed and refused
    // here.
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        throw Error("Datei " + path + " ist keine gewöhnliche Datei und wird nicht gelesen");
    }
    handle_ = reinterpret_cast<intptr_t>(file);
}

InputFile::~InputFile() { ::CloseHandle(native(handle_)); }

uint64_t InputFile::size() const {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(native(handle_), &size)) cannotOpen(path_);
    // A negative size is reported as 0.
    return static_cast<uint64_t>(std::max<LONGLONG>(size.QuadPart, 0));
}

size_t InputFile::readSome(char* into, size_t room) {
    DWORD got = 0;
    // ReadFile takes a DWORD count, so each call asks for at most 2^30 bytes; with room of 5 GiB a
    // call reads at most 1 GiB, and callers must go on calling.
    const auto asked = static_cast<DWORD>(std::min<size_t>(room, DWORD{1} << 30));
    if (!::ReadFile(native(handle_), into, asked, &got, nullptr)) cannotOpen(path_);
    return got;
}

}  // namespace velumo
