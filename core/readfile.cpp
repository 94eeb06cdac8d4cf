#include "readfile.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

#include "containerformat.h"
#include "error.h"
#include "fileaccess.h"
#include "secret.h"

namespace velumo {
namespace {

// The header line is read in pieces of this size; what follows it in the last piece is the
// body's start.
constexpr size_t kStartPiece = size_t{64} << 10;

// Where the first NUL byte of n bytes at p lies, or n. Not memchr: in some C runtimes
// (Windows' msvcrt) it is a byte loop, which would cost a third of a large container's open.
size_t firstNul(const char* p, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const auto zeros = [&](size_t at) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)), zero);
    };
    for (; i + 64 <= n; i += 64) {
        const __m128i any = _mm_or_si128(_mm_or_si128(zeros(i), zeros(i + 16)),
                                         _mm_or_si128(zeros(i + 32), zeros(i + 48)));
        if (_mm_movemask_epi8(any) != 0) break;
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == '\0') return i;
    }
    return n;
}

[[noreturn]] void cannotOpen(const std::string& path) {
    throw Error("Datei " + path + " kann nicht geöffnet werden");
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
    InputFile file(path);
    std::string bytes;
    try {
        bytes.reserve(file.size() + 4096);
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
            const size_t got = file.readSome(bytes.data() + used, bytes.size() - used);
            bytes.resize(used + got);
            if (got == 0) break;
        }
    } catch (...) {
        wipe(bytes);
        throw;
    }
    return bytes;
}

ContainerReader::ContainerReader(const std::string& path)
    : path_(path), file_(std::make_unique<InputFile>(path)) {
    fileSize_ = file_->size();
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
    // The longest header line this program writes: two header characters, ten digits and the
    // sentence; a longer line is none of its headers.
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
}

ContainerReader::~ContainerReader() = default;

size_t ContainerReader::readFile(char* into, size_t room) {
    const size_t got = file_->readSome(into, room);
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
    if (const size_t nul = firstNul(into, got); nul < got) {
        got = nul;
        ended_ = true;
    } else if (got == 0) {
        ended_ = true;
    }
    return got;
}

}  // namespace velumo
