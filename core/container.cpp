#include "container.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>

#include "error.h"
#include "secret.h"

namespace velumo {
namespace {

constexpr size_t kWriteChunk = size_t{16} << 20;
constexpr int32_t kDefaultWidth = 120;

// Index of the first byte below 14 (NUL, CR and LF among them) at or after i, or n.
size_t nextLowByte(const char* s, size_t i, size_t n) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        std::memcpy(&x, s + i, 8);
        // Flags bytes below 14; the lowest flag is always exact, which is all that is used.
        const uint64_t low = (x - 14 * kOnes) & ~x & kHigh;
        if (low != 0) return i + static_cast<size_t>(std::countr_zero(low) / 8);
    }
    while (i < n && static_cast<uint8_t>(s[i]) >= 14) ++i;
    return i;
}

// Calls onLine(line, breakLength) for each line of text in order, breakLength being the
// bytes of the break that ended it (0 for a last line without one). Returns where the text
// ends: at its first NUL byte, or its size.
template <typename OnLine>
size_t scanLines(std::string_view text, OnLine&& onLine) {
    const char* s = text.data();
    const size_t n = text.size();
    size_t start = 0;
    size_t i = 0;
    for (;;) {
        i = nextLowByte(s, i, n);
        if (i == n || s[i] == '\0') {
            if (i > start) onLine(text.substr(start, i - start), size_t{0});
            return i;
        }
        if (s[i] == '\r' || s[i] == '\n') {
            const size_t breakLength = s[i] == '\r' && i + 1 < n && s[i + 1] == '\n' ? 2 : 1;
            onLine(text.substr(start, i - start), breakLength);
            i += breakLength;
            start = i;
        } else {
            ++i;
        }
    }
}

// What rejoining a text's lines with CR LF gives, measured without building it.
struct LineLayout {
    size_t joinedSize = 0;
    size_t lineCount = 0;
    bool joinedIsText = true;   // every line ended by CR LF, no NUL
    bool lastLineOpen = false;  // only a CR LF at the end is missing
    std::string_view firstLine;
};

LineLayout layoutOf(std::string_view text) {
    LineLayout layout;
    const size_t end = scanLines(text, [&](std::string_view line, size_t breakLength) {
        if (layout.lineCount++ == 0) layout.firstLine = line;
        layout.joinedSize += line.size() + 2;
        if (breakLength == 0) {
            layout.lastLineOpen = true;
        } else if (breakLength != 2) {
            layout.joinedIsText = false;
        }
    });
    if (end != text.size()) layout.joinedIsText = false;
    if (layout.lastLineOpen) {
        layout.lastLineOpen = layout.joinedIsText;
        layout.joinedIsText = false;
    }
    return layout;
}

// The lines of text, each followed by CR LF, built at its final size.
std::string joinWithCrLf(std::string_view text, size_t joinedSize) {
    std::string joined;
    joined.reserve(joinedSize);
    scanLines(text, [&](std::string_view line, size_t) {
        joined.append(line);
        joined.append("\r\n");
    });
    return joined;
}

// The width written between the header characters and the ";" that ends it; 120 when it
// is not a whole decimal number that fits in 32 bits.
int32_t widthOf(std::string_view headerLine) {
    const size_t semicolon = headerLine.size() > 2 ? headerLine.find(';', 2) : headerLine.npos;
    if (semicolon == headerLine.npos) return kDefaultWidth;
    std::string_view field = headerLine.substr(2, semicolon - 2);
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) {
        field.remove_prefix(1);
    }
    bool negative = false;
    if (!field.empty() && (field.front() == '+' || field.front() == '-')) {
        negative = field.front() == '-';
        field.remove_prefix(1);
    }
    if (field.empty()) return kDefaultWidth;
    const int64_t limit = negative ? -int64_t{std::numeric_limits<int32_t>::min()}
                                   : int64_t{std::numeric_limits<int32_t>::max()};
    int64_t value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return kDefaultWidth;
        value = value * 10 + (c - '0');
        if (value > limit) return kDefaultWidth;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

// Reads a whole file into a string with room for extra bytes more, so that appending them
// leaves no copy of the contents behind.
std::string readFile(const std::string& path, size_t extra) {
    const auto cannotOpen = [&] { return Error("Datei " + path + " kann nicht geöffnet werden"); };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw cannotOpen();
    struct stat info {};
    std::string bytes;
    try {
        if (::fstat(fd, &info) != 0) throw cannotOpen();
        bytes.reserve(static_cast<size_t>(info.st_size > 0 ? info.st_size : 0) + extra + 4096);
        for (;;) {
            if (bytes.capacity() - bytes.size() < extra + 1) {
                // The file grew while being read: move to a larger buffer, wiping the old one.
                std::string larger;
                larger.reserve(2 * bytes.capacity());
                larger.append(bytes);
                wipe(bytes);
                bytes.swap(larger);
            }
            const size_t room = bytes.capacity() - bytes.size() - extra;
            const size_t used = bytes.size();
            bytes.resize(used + room);
            const ssize_t got = ::read(fd, bytes.data() + used, room);
            if (got < 0 && errno == EINTR) {
                bytes.resize(used);
                continue;
            }
            if (got < 0) throw cannotOpen();
            bytes.resize(used + static_cast<size_t>(got));
            if (got == 0) break;
        }
    } catch (...) {
        ::close(fd);
        wipe(bytes);
        throw;
    }
    ::close(fd);
    return bytes;
}

void replaceWithPieces(const std::string& path, std::initializer_list<std::string_view> pieces,
                       size_t chunk, const WriteObserver& observer) {
    const auto cannotCreate = [&] {
        return Error("Datei " + path + " kann nicht erstellt werden");
    };
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) throw cannotCreate();
    size_t stored = 0;
    for (std::string_view piece : pieces) {
        while (!piece.empty()) {
            const size_t size = std::min(piece.size(), chunk);
            if (file.write(piece.data(), static_cast<qint64>(size)) != static_cast<qint64>(size)) {
                throw Error("Stream-Write-Fehler");
            }
            piece.remove_prefix(size);
            stored += size;
            if (observer) observer(stored);
        }
    }
    if (!file.commit()) {
        if (file.error() == QFileDevice::WriteError) throw Error("Stream-Write-Fehler");
        throw cannotCreate();
    }
}

}  // namespace

std::string ContainerFileName(const std::string& programPath) {
    std::string name = programPath.substr(programPath.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    if (dot != name.npos) name.erase(dot);
    return name + ".txt";
}

std::string ContainerSavePath(const std::string& programPath) {
    return programPath.substr(0, programPath.rfind('/') + 1) + ContainerFileName(programPath);
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    scanLines(text, [&](std::string_view line, size_t) { lines.emplace_back(line); });
    return lines;
}

void ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
    replaceWithPieces(path, {bytes}, kWriteChunk, {});
}

void ReplaceFileAtomically(const std::string& path, std::string_view bytes, size_t chunk,
                           const WriteObserver& observer) {
    replaceWithPieces(path, {bytes}, chunk == 0 ? kWriteChunk : chunk, observer);
}

std::string ReadWholeFile(const std::string& path) { return readFile(path, 0); }

void WriteContainer(const std::string& text, const std::string& savePath) {
    const LineLayout layout = layoutOf(text);
    if (layout.joinedIsText) return ReplaceFileAtomically(savePath, text);
    if (layout.lastLineOpen) {
        return replaceWithPieces(savePath, {text, "\r\n"}, kWriteChunk, {});
    }
    std::string joined = joinWithCrLf(text, layout.joinedSize);
    WipeOnExit wipeJoined(joined);
    ReplaceFileAtomically(savePath, joined);
}

std::string ReadContainer(const std::string& fileName, int32_t& lineWidth) {
    std::string bytes = readFile(fileName, 2);
    WipeOnExit wipeBytes(bytes);
    const LineLayout layout = layoutOf(bytes);
    if (layout.lineCount == 0) throw Error("Der Index der Liste überschreitet das Maximum (0)");
    const int32_t width = widthOf(layout.firstLine);

    std::string text;
    if (layout.joinedIsText) {
        text.swap(bytes);
    } else if (layout.lastLineOpen) {
        bytes.append("\r\n");  // fits in the room readFile left
        text.swap(bytes);
    } else {
        text = joinWithCrLf(bytes, layout.joinedSize);
    }
    lineWidth = width;
    return text;
}

}  // namespace velumo
