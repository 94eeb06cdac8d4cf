#include "readfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "containerformat.h"
#include "error.h"
#include "secret.h"

namespace velumo {
namespace {

// The header line is read in pieces of this size; what follows it in the last piece is the
// body's start.
constexpr size_t kStartPiece = size_t{64} << 10;

[[noreturn]] void cannotOpen(const std::string& path) {
    throw Error("Datei " + path + " kann nicht geöffnet werden");
}

// Opens without waiting for a writer, and refuses pipes, devices and sockets.
int openForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) cannotOpen(path);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) ||
        S_ISBLK(info.st_mode) || S_ISSOCK(info.st_mode)) {
        ::close(fd);
        throw Error("Datei " + path + " ist keine gewöhnliche Datei und wird nicht gelesen");
    }
    return fd;
}

uint64_t sizeOf(int fd, const std::string& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) cannotOpen(path);
    return static_cast<uint64_t>(info.st_size > 0 ? info.st_size : 0);
}

// Reads up to room bytes, as many as one call gives; 0 at the file's end.
size_t readSome(int fd, const std::string& path, char* into, size_t room) {
    for (;;) {
        const ssize_t got = ::read(fd, into, room);
        if (got >= 0) return static_cast<size_t>(got);
        if (errno != EINTR) cannotOpen(path);
    }
}

// Closes a file descriptor when the scope ends.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { ::close(fd_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::string ReadWholeFile(const std::string& path) {
    const FileDescriptor fd(openForReading(path));
    std::string bytes;
    try {
        bytes.reserve(sizeOf(fd.get(), path) + 4096);
        for (;;) {
            if (bytes.size() == bytes.capacity()) {
                // The file grew while being read: move to a larger buffer, wiping the old one.
                std::string larger;
                larger.reserve(2 * bytes.capacity());
                larger.append(bytes);
                wipe(bytes);
                bytes.swap(larger);
            }
            const size_t used = bytes.size();
            bytes.resize(bytes.capacity());
            const size_t got = readSome(fd.get(), path, bytes.data() + used, bytes.size() - used);
            bytes.resize(used + got);
            if (got == 0) break;
        }
    } catch (...) {
        wipe(bytes);
        throw;
    }
    return bytes;
}

ContainerReader::ContainerReader(const std::string& path) : path_(path), fd_(openForReading(path)) {
    try {
        fileSize_ = sizeOf(fd_, path_);
        start_.resize(kStartPiece);
        size_t filled = 0;
        size_t next = 0;
        const auto more = [&] {
            filled = readFile(start_.data(), start_.size());
            next = 0;
            ended_ = filled == 0;
            return !ended_;
        };
        HeaderWidth width;
        // The longest header line this program writes: two header characters, ten digits
        // and the sentence; a longer line is none of its headers.
        std::string headerLine;
        const size_t longestHeader = 12 + kHeaderSentence.size();
        size_t length = 0;  // of the header line
        bool lineEnded = false;
        while ((next < filled || more()) && start_[next] != '\0') {
            const char c = start_[next++];
            if (c == '\r' || c == '\n') {
                lineEnded = true;
                if (c == '\r' && (next < filled || more()) && start_[next] == '\n') ++next;
                break;
            }
            if (length < 2) headerCharacters_[length] = c;
            if (length <= longestHeader) headerLine += c;
            ++length;
            width.put(c);
        }
        if (length == 0 && !lineEnded) throw EmptyContainerError(path_);
        constexpr char kBreak[2] = {'\r', '\n'};
        for (size_t k = length; k < 2; ++k) headerCharacters_[k] = kBreak[k - length];
        lineWidth_ = width.value();
        containerHeader_ = IsContainerHeaderLine(headerLine);
        start_.resize(filled);
        startUsed_ = next;
        const uint64_t consumed = fileRead_ - (filled - next);
        bodySize_ = static_cast<int64_t>(fileSize_ > consumed ? fileSize_ - consumed : 0);
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

ContainerReader::~ContainerReader() { ::close(fd_); }

size_t ContainerReader::readFile(char* into, size_t room) {
    const size_t got = readSome(fd_, path_, into, room);
    fileRead_ += got;
    if (got == 0 && fileRead_ < fileSize_) cannotOpen(path_);
    return got;
}

size_t ContainerReader::readBody(char* into, size_t room) {
    if (ended_ || room == 0) return 0;
    size_t got = 0;
    if (startUsed_ < start_.size()) {
        got = std::min(room, start_.size() - startUsed_);
        std::memcpy(into, start_.data() + startUsed_, got);
        startUsed_ += got;
    } else {
        got = readFile(into, room);
    }
    if (const void* nul = std::memchr(into, '\0', got)) {
        got = static_cast<size_t>(static_cast<const char*>(nul) - into);
        ended_ = true;
    } else if (got == 0) {
        ended_ = true;
    }
    return got;
}

}  // namespace velumo
