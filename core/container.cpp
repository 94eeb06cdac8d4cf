#include "container.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <atomic>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "error.h"
#include "replacefile.h"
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
    std::string_view firstLine;
};

LineLayout layoutOf(std::string_view text) {
    LineLayout layout;
    scanLines(text, [&](std::string_view line, size_t) {
        if (layout.lineCount++ == 0) layout.firstLine = line;
        layout.joinedSize += line.size() + 2;
    });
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

enum class Form { CrLf, CrLfButLast, Other };

// Whether text already has a CR LF after every line and no NUL (CrLf), lacks only the last
// CR LF (CrLfButLast), or needs its lines joined anew (Other).
Form formOf(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    unsigned afterCr = 0;  // the byte before was a CR, so this one must be a LF
#if defined(__SSE2__)
    // The container is some 150 times the text, so this check runs 16 bytes at a time.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i nul = _mm_setzero_si128();
    unsigned wrong = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
        const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
        const auto nuls = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, nul)));
        wrong |= nuls | (lfs ^ (((crs << 1) | afterCr) & 0xFFFF));
        afterCr = crs >> 15;
    }
    if (wrong != 0) return Form::Other;
#endif
    for (; i < n; ++i) {
        if (s[i] == 0 || (s[i] == '\n') != (afterCr != 0)) return Form::Other;
        afterCr = s[i] == '\r';
    }
    if (afterCr != 0) return Form::Other;
    return n == 0 || s[n - 1] == '\n' ? Form::CrLf : Form::CrLfButLast;
}

// The width written between the header characters and the ";" that ends it; 120 when it
// is not a whole decimal number that fits in 32 bits.
int32_t widthOf(std::string_view headerLine) {
    const size_t semicolon = headerLine.size() > 2 ? headerLine.find(';', 2) : headerLine.npos;
    if (semicolon == headerLine.npos) return kDefaultWidth;
    std::string_view field = headerLine.substr(2, semicolon - 2);
    while (!field.empty() && field.front() == ' ') {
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

[[noreturn]] void cannotOpen(const std::string& path) {
    throw Error("Datei " + path + " kann nicht geöffnet werden");
}

// Closes a file descriptor when the scope ends.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Opens without waiting for a writer, and refuses pipes, devices and sockets: they could
// block or never end.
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

// Reads an open file to its end into a string with room for extra bytes more, so that
// appending them leaves no copy of the contents behind.
std::string readAll(int fd, const std::string& path, size_t sizeHint, size_t extra) {
    std::string bytes;
    try {
        bytes.reserve(sizeHint + extra + 4096);
        for (;;) {
            if (bytes.capacity() - bytes.size() < extra + 1) {
                // The file grew while being read: move to a larger buffer, wiping the old one.
                std::string larger;
                larger.reserve(2 * bytes.capacity());
                larger.append(bytes);
                wipe(bytes);
                bytes.swap(larger);
            }
            const size_t used = bytes.size();
            bytes.resize(bytes.capacity() - extra);
            const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
            bytes.resize(used + static_cast<size_t>(got > 0 ? got : 0));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) cannotOpen(path);
            if (got == 0) break;
        }
    } catch (...) {
        wipe(bytes);
        throw;
    }
    return bytes;
}

size_t sizeOf(int fd, const std::string& path, bool& regular) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) cannotOpen(path);
    regular = S_ISREG(info.st_mode);
    return static_cast<size_t>(info.st_size > 0 ? info.st_size : 0);
}

// The file being read in place. When another process shortens the file meanwhile, the pages
// past its new end raise SIGBUS; the handler puts zeros there and notes it, so that the
// reading fails with an error instead of ending the process.
struct MappedRegion {
    std::atomic<char*> start{nullptr};
    std::atomic<size_t> size{0};
    std::atomic<bool> shortened{false};
    size_t pageSize = 4096;
    struct sigaction previous {};
};
MappedRegion mapped;

void onBusError(int, siginfo_t* info, void*) {
    char* const start = mapped.start.load();
    char* const at = static_cast<char*>(info->si_addr);
    if (start != nullptr && at >= start && at < start + mapped.size.load()) {
        char* const page =
            start + static_cast<size_t>(at - start) / mapped.pageSize * mapped.pageSize;
        if (::mmap(page, mapped.pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                   0) != MAP_FAILED) {
            mapped.shortened.store(true);
            return;
        }
    }
    // Not ours: the faulting instruction runs again and meets the handler that was there before.
    ::sigaction(SIGBUS, &mapped.previous, nullptr);
}

// A regular file mapped read-only for one reading, so that no copy of it is made.
class MappedFile {
public:
    MappedFile(int fd, size_t size) : size_(size) {
        if (size == 0 || mapped.start.load() != nullptr) return;
        void* const at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (at == MAP_FAILED) return;
        data_ = static_cast<char*>(at);
        mapped.pageSize = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        mapped.shortened.store(false);
        mapped.size.store(size);
        mapped.start.store(data_);
        struct sigaction handler {};
        handler.sa_sigaction = onBusError;
        handler.sa_flags = SA_SIGINFO;
        sigemptyset(&handler.sa_mask);
        ::sigaction(SIGBUS, &handler, &mapped.previous);
    }
    ~MappedFile() {
        if (data_ == nullptr) return;
        ::sigaction(SIGBUS, &mapped.previous, nullptr);
        mapped.start.store(nullptr);
        ::munmap(data_, size_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    bool isMapped() const { return data_ != nullptr; }
    std::string_view bytes() const { return {data_, size_}; }
    bool shortened() const { return mapped.shortened.load(); }

private:
    char* data_ = nullptr;
    size_t size_;
};

// Hands use the container text of a file's bytes, after setting lineWidth; copies them only
// where their lines must be joined anew. A file shortened while mapped counts as unreadable.
void useContainerBytes(std::string_view bytes, const MappedFile* map, const std::string& path,
                       int32_t& lineWidth, const std::function<void(std::string_view)>& use) {
    const auto noLine = [&] { return EmptyContainerError(path); };
    const auto checkIntact = [&] {
        if (map != nullptr && map->shortened()) cannotOpen(path);
    };
    const Form form = formOf(bytes);
    if (form == Form::Other) {
        const LineLayout layout = layoutOf(bytes);
        checkIntact();
        if (layout.lineCount == 0) throw noLine();
        const int32_t width = widthOf(layout.firstLine);
        std::string joined = joinWithCrLf(bytes, layout.joinedSize);
        WipeOnExit wipeJoined(joined);
        checkIntact();
        lineWidth = width;
        use(joined);
        return;
    }
    checkIntact();
    if (bytes.empty()) throw noLine();
    lineWidth = widthOf(bytes.substr(0, bytes.find_first_of("\r\n")));
    if (form == Form::CrLf) {
        use(bytes);
    } else {
        std::string joined;
        WipeOnExit wipeJoined(joined);
        joined.reserve(bytes.size() + 2);
        joined.append(bytes).append("\r\n");
        use(joined);
    }
    checkIntact();
}

constexpr const char* kContainerKept = "der bisherige Container ist unverändert";
constexpr const char* kFileKept = "eine bisherige Datei dieses Namens ist unverändert";

void replaceWithPieces(const std::string& path, std::initializer_list<std::string_view> pieces,
                       size_t chunk, const WriteObserver& observer, const std::string& kept) {
    FileReplacement file(path, kept);
    size_t stored = 0;
    for (std::string_view piece : pieces) {
        while (!piece.empty()) {
            const size_t size = std::min(piece.size(), chunk);
            if (!file.write(piece.data(), size)) throw Error(file.writeError());
            piece.remove_prefix(size);
            stored += size;
            if (observer) observer(stored);
        }
    }
    file.commit();
}

// Gathers the pieces of a text in a few buffers, used in turn, which a second thread writes to
// a file while the next ones fill, so that producing the text and storing it overlap.
class PieceWriter {
public:
    explicit PieceWriter(FileReplacement& file) : file_(file), buffers_(kBuffers) {
        for (std::string& buffer : buffers_) buffer.reserve(kBufferSize);
        for (size_t k = 1; k < kBuffers; ++k) free_.push_back(k);
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // Without a second thread each full buffer is written on the spot.
        }
    }
    ~PieceWriter() {
        stop(true);
        for (std::string& buffer : buffers_) wipe(buffer);
    }
    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;

    // Adds the next piece. Throws Error when an earlier write failed.
    void put(std::string_view piece) {
        while (!piece.empty()) {
            std::string& buffer = buffers_[current_];
            const size_t size = std::min(piece.size(), kBufferSize - buffer.size());
            buffer.append(piece.substr(0, size));
            piece.remove_prefix(size);
            if (buffer.size() == kBufferSize) handOver();
        }
    }
    // Writes what is left and waits until everything is written. Throws Error.
    void close() {
        if (!buffers_[current_].empty()) handOver();
        stop(false);
        if (failed_) throw Error(file_.writeError());
    }

private:
    static constexpr size_t kBuffers = 4;
    static constexpr size_t kBufferSize = size_t{1} << 20;
    // Write-back is started every so many bytes, so that little is left to flush at the end.
    static constexpr size_t kWriteBackStep = size_t{8} << 20;

    void handOver() {
        if (!thread_.joinable()) {
            if (!write(buffers_[current_])) throw Error(file_.writeError());
            buffers_[current_].clear();
            return;
        }
        std::unique_lock lock(mutex_);
        full_.push_back(current_);
        changed_.notify_all();
        changed_.wait(lock, [this] { return failed_ || !free_.empty(); });
        if (failed_) throw Error(file_.writeError());
        current_ = free_.front();
        free_.pop_front();
        buffers_[current_].clear();
    }

    void stop(bool abandon) {
        if (!thread_.joinable()) return;
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
            abandoned_ = abandon;
        }
        changed_.notify_all();
        thread_.join();
    }

    void run() {
        for (;;) {
            size_t index = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return done_ || !full_.empty(); });
                if (abandoned_ || full_.empty()) return;
                index = full_.front();
            }
            const bool written = write(buffers_[index]);
            const std::lock_guard lock(mutex_);
            full_.pop_front();
            if (!written) {
                failed_ = true;
                changed_.notify_all();
                return;
            }
            free_.push_back(index);
            changed_.notify_all();
        }
    }

    bool write(const std::string& buffer) {
        if (!file_.write(buffer.data(), buffer.size())) return false;
        written_ += buffer.size();
#if defined(__linux__)
        if (written_ - writtenBack_ >= kWriteBackStep && file_.handle() >= 0) {
            ::sync_file_range(file_.handle(), static_cast<off_t>(writtenBack_),
                              static_cast<off_t>(written_ - writtenBack_), SYNC_FILE_RANGE_WRITE);
            writtenBack_ = written_;
        }
#endif
        return true;
    }

    FileReplacement& file_;
    std::vector<std::string> buffers_;
    size_t current_ = 0;       // the buffer being filled
    std::deque<size_t> full_;  // buffers waiting to be written, in order
    std::deque<size_t> free_;
    bool done_ = false;
    bool abandoned_ = false;
    bool failed_ = false;
    size_t written_ = 0;
    size_t writtenBack_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

// Runs use on the mapped file as it stands while a second thread checks that every line ends
// in CR LF, as in every container written here, so that the check costs no time of its own.
// Returns false, having set nothing, when the file needs its lines joined anew after all.
bool useInPlace(const MappedFile& map, const std::string& path, int32_t& lineWidth,
                const std::function<void(std::string_view)>& use) {
    const std::string_view bytes = map.bytes();
    Form form = Form::Other;
    std::jthread check;
    try {
        check = std::jthread([&] { form = formOf(bytes); });
    } catch (const std::system_error&) {
        return false;
    }
    std::exception_ptr failure;
    try {
        use(bytes);
    } catch (...) {
        failure = std::current_exception();
    }
    check.join();
    if (map.shortened()) cannotOpen(path);
    if (form != Form::CrLf) return false;
    lineWidth = widthOf(bytes.substr(0, bytes.find_first_of("\r\n")));
    if (failure) std::rethrow_exception(failure);
    return true;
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
    // Short lines live inside the list itself, which therefore must not move while it fills.
    size_t count = 0;
    scanLines(text, [&](std::string_view, size_t) { ++count; });
    std::vector<std::string> lines;
    lines.reserve(count);
    scanLines(text, [&](std::string_view line, size_t) { lines.emplace_back(line); });
    return lines;
}

void ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
    replaceWithPieces(path, {bytes}, kWriteChunk, {}, kFileKept);
}

void ReplaceFileAtomically(const std::string& path, std::string_view bytes, size_t chunk,
                           const WriteObserver& observer) {
    replaceWithPieces(path, {bytes}, chunk == 0 ? kWriteChunk : chunk, observer, kFileKept);
}

std::string ReadWholeFile(const std::string& path) {
    const FileDescriptor fd(openForReading(path));
    bool regular = false;
    return readAll(fd.get(), path, sizeOf(fd.get(), path, regular), 0);
}

void WriteContainer(const std::string& text, const std::string& savePath) {
    const Form form = formOf(text);
    if (form == Form::CrLf)
        return replaceWithPieces(savePath, {text}, kWriteChunk, {}, kContainerKept);
    if (form == Form::CrLfButLast) {
        return replaceWithPieces(savePath, {text, "\r\n"}, kWriteChunk, {}, kContainerKept);
    }
    std::string joined = joinWithCrLf(text, layoutOf(text).joinedSize);
    WipeOnExit wipeJoined(joined);
    replaceWithPieces(savePath, {joined}, kWriteChunk, {}, kContainerKept);
}

void WriteContainerPieces(const std::string& savePath,
                          const std::function<void(const PieceSink&)>& produce) {
    FileReplacement file(savePath, kContainerKept);
    {
        PieceWriter writer(file);
        char last = '\n';
        produce([&](std::string_view piece) {
            if (piece.empty()) return;
            writer.put(piece);
            last = piece.back();
        });
        if (last != '\n') writer.put("\r\n");
        writer.close();
    }
    file.commit();
}

void UseContainerText(const std::string& fileName, int32_t& lineWidth,
                      const std::function<void(std::string_view)>& use) {
    const FileDescriptor fd(openForReading(fileName));
    bool regular = false;
    const size_t size = sizeOf(fd.get(), fileName, regular);
    if (regular) {
        const MappedFile map(fd.get(), size);
        if (map.isMapped()) {
            if (useInPlace(map, fileName, lineWidth, use)) return;
            return useContainerBytes(map.bytes(), &map, fileName, lineWidth, use);
        }
    }
    std::string bytes = readAll(fd.get(), fileName, size, 0);
    WipeOnExit wipeBytes(bytes);
    useContainerBytes(bytes, nullptr, fileName, lineWidth, use);
}

std::string ReadContainer(const std::string& fileName, int32_t& lineWidth) {
    std::string text;
    int32_t width = 0;
    try {
        UseContainerText(fileName, width, [&](std::string_view t) {
            wipe(text);
            text.assign(t);
        });
    } catch (...) {
        wipe(text);
        throw;
    }
    lineWidth = width;
    return text;
}

}  // namespace velumo
