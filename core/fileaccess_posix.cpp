/*
 * Opens, measures and reads a file through POSIX calls. InputFile keeps the descriptor in handle_
 * until its destructor closes it, and every failure throws an Error naming the path.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "error.h"
#include "fileaccess.h"

namespace velumo {
namespace {

[[noreturn]] void cannotOpen(const std::string& path) {
    throw Error("Datei " + path + " kann nicht geöffnet werden");
}

}  // namespace

InputFile::InputFile(const std::string& path) : path_(path) {
    // O_NONBLOCK keeps open from waiting on a FIFO that has no writer, and the type check below
    // then refuses such a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) cannotOpen(path);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) ||
        S_ISBLK(info.st_mode) || S_ISSOCK(info.st_mode)) {
        ::close(fd);
        throw Error("Datei " + path + " ist keine gewöhnliche Datei und wird nicht gelesen");
    }
    handle_ = fd;
}

InputFile::~InputFile() { ::close(static_cast<int>(handle_)); }

uint64_t InputFile::size() const {
    struct stat info {};
    if (::fstat(static_cast<int>(handle_), &info) != 0) cannotOpen(path_);
    // A negative st_size is reported as 0.
    return static_cast<uint64_t>(info.st_size > 0 ? info.st_size : 0);
}

size_t InputFile::readSome(char* into, size_t room) {
    for (;;) {
        // A read interrupted by a signal before any byte arrives is retried.
        const ssize_t got = ::read(static_cast<int>(handle_), into, room);
        if (got >= 0) return static_cast<size_t>(got);
        if (errno != EINTR) cannotOpen(path_);
    }
}

}  // namespace velumo
