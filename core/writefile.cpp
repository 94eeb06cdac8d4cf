#include "writefile.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "containerformat.h"
#include "error.h"
#include "replacefile.h"
#include "secret.h"

namespace velumo {
namespace {

constexpr size_t kWriteChunk = size_t{16} << 20;
constexpr const char* kContainerKept = "der bisherige Container ist unverändert";
constexpr const char* kFileKept = "eine bisherige Datei dieses Namens ist unverändert";

void replaceInPieces(const std::string& path, std::string_view bytes, size_t chunk,
                     const WriteObserver& observer, const std::string& kept) {
    FileReplacement file(path, kept);
    size_t stored = 0;
    while (!bytes.empty()) {
        const size_t size = std::min(bytes.size(), chunk);
        if (!file.write(bytes.data(), size)) throw Error(file.writeError());
        bytes.remove_prefix(size);
        stored += size;
        if (observer) observer(stored);
    }
    file.commit();
}

// Gathers the pieces of a text in a few buffers, used in turn, which a second thread writes to
// a file while the next ones fill, so that producing the text and storing it overlap.
class PieceWriter {
public:
    explicit PieceWriter(FileReplacement& file) : file_(file) {
        buffers_.reserve(kMostBuffers);
        for (size_t k = 0; k < kBuffers; ++k) addBuffer();
        for (size_t k = 1; k < kBuffers; ++k) free_.push_back(k);
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // Without a second thread each full buffer is written on the spot.
        }
    }
    ~PieceWriter() {
        stop(true);
        for (const auto& buffer : buffers_) wipe(*buffer);
    }
    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;

    // Adds the next piece. Throws Error when an earlier write failed.
    void put(std::string_view piece) {
        while (!piece.empty()) {
            std::string& buffer = *buffers_[current_];
            const size_t size = std::min(piece.size(), kBufferSize - buffer.size());
            buffer.append(piece.substr(0, size));
            piece.remove_prefix(size);
            if (buffer.size() == kBufferSize) handOver();
        }
    }
    // Writes what is left and waits until everything is written. Throws Error.
    void close() {
        if (!buffers_[current_]->empty()) handOver();
        stop(false);
        if (failed_) throw Error(file_.writeError());
    }

private:
    static constexpr size_t kBuffers = 4;
    // While the writer waits for the disk (Windows flushes on the writer's thread), more buffers
    // let the text go on being made, up to this many.
    static constexpr size_t kMostBuffers = 16;
    static constexpr size_t kBufferSize = size_t{1} << 20;
    // Write-back is started every so many bytes, so that little is left to flush at the end.
    static constexpr size_t kWriteBackStep = size_t{8} << 20;

    void handOver() {
        if (!thread_.joinable()) {
            if (!write(*buffers_[current_])) throw Error(file_.writeError());
            buffers_[current_]->clear();
            return;
        }
        std::unique_lock lock(mutex_);
        full_.push_back(current_);
        changed_.notify_all();
        if (free_.empty() && buffers_.size() < kMostBuffers) {
            addBuffer();
            free_.push_back(buffers_.size() - 1);
        }
        changed_.wait(lock, [this] { return failed_ || !free_.empty(); });
        if (failed_) throw Error(file_.writeError());
        current_ = free_.front();
        free_.pop_front();
        buffers_[current_]->clear();
    }

    // The vector never grows past what it reserved, so the writer's pointers stay valid.
    void addBuffer() {
        buffers_.push_back(std::make_unique<std::string>());
        buffers_.back()->reserve(kBufferSize);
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
            const std::string* buffer = nullptr;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return done_ || !full_.empty(); });
                if (abandoned_ || full_.empty()) return;
                index = full_.front();
                buffer = buffers_[index].get();
            }
            const bool written = write(*buffer);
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
        if (written_ - writtenBack_ >= kWriteBackStep) {
            file_.startWriteBack(writtenBack_, written_ - writtenBack_);
            writtenBack_ = written_;
        }
        return true;
    }

    FileReplacement& file_;
    std::vector<std::unique_ptr<std::string>> buffers_;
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

}  // namespace

void ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
    replaceInPieces(path, bytes, kWriteChunk, {}, kFileKept);
}

void ReplaceFileAtomically(const std::string& path, std::string_view bytes, size_t chunk,
                           const WriteObserver& observer) {
    replaceInPieces(path, bytes, chunk == 0 ? kWriteChunk : chunk, observer, kFileKept);
}

void WriteContainer(const std::string& text, const std::string& savePath) {
    std::string joined = JoinLinesWithCrLf(text);
    WipeOnExit wipeJoined(joined);
    replaceInPieces(savePath, joined, kWriteChunk, {}, kContainerKept);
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

}  // namespace velumo
