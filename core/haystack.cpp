#include "haystack.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "haystack_frame.h"
#include "random.h"
#include "secret.h"
#include "streams.h"
#include "symbol_pack.h"

// Both directions work on whole words instead of single bits. The body is the generator's bit
// stream with each data bit written over the random bit drawn in its place; so the encoder
// takes that stream in bulk and only overwrites the data bits, and the decoder reads only the
// nibbles and data bits and jumps over the filler.

namespace velumo {
namespace {

constexpr size_t kChunk = 64 * 1024;

void storeLittleEndian(void* p, uint64_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

// The body in chunks of words: the generator's bit stream, over which the encoder writes the
// data bits. The stream stays readable unchanged beside the body, so that reading a step's
// nibble never waits on the writing of a data bit.
class BodyChunks {
public:
    static constexpr size_t kWords = 3 * 256;  // whole groups of 32 symbols
    static constexpr uint64_t kBits = 64 * kWords;

    BodyChunks() : random_(kWords + 1), body_(kWords) {
        rng().bytes(random_.data(), random_.size() * 8);
        take();
    }
    ~BodyChunks() {
        wipe(random_);
        wipe(body_);
    }
    BodyChunks(const BodyChunks&) = delete;
    BodyChunks& operator=(const BodyChunks&) = delete;

    // The words of the present chunk.
    const uint64_t* words() const { return body_.data(); }
    // The four bits of the stream from bit offset of the present chunk on, the first lowest;
    // offset may reach into the word beyond the chunk.
    uint32_t nibble(uint64_t offset) const {
        const auto* bytes = reinterpret_cast<const uint8_t*>(random_.data()) + (offset >> 3);
        uint32_t two;
        if constexpr (std::endian::native == std::endian::little) {
            uint16_t v;
            std::memcpy(&v, bytes, 2);
            two = v;
        } else {
            two = bytes[0] | uint32_t{bytes[1]} << 8;
        }
        return (two >> (offset & 7)) & 15;
    }
    // Writes the data bit at bit offset of the present chunk.
    void put(uint64_t offset, uint64_t bit) {
        uint64_t& word = body_[offset >> 6];
        word = (word & ~(uint64_t{1} << (offset & 63))) | bit << (offset & 63);
    }
    // Moves on to the next chunk.
    void next() {
        random_[0] = random_[kWords];
        rng().bytes(random_.data() + 1, kWords * 8);
        take();
    }

private:
    void take() {
        std::memcpy(body_.data(), random_.data(), kWords * 8);
        if constexpr (std::endian::native == std::endian::big) {
            for (uint64_t& w : body_) w = __builtin_bswap64(w);
        }
    }

    std::vector<uint64_t> random_;  // the stream of the chunk and the next word, as bytes
    std::vector<uint64_t> body_;
};

// Turns body bits, given as words, into symbols in lines of 81, each complete line followed
// by CR LF, and hands them on in pieces through bounded buffers.
class SymbolLines {
public:
    static constexpr size_t kMaxWords = BodyChunks::kWords;

    explicit SymbolLines(const TextPieces& put)
        : put_(put), symbols_(kMaxWords / 3 * 32 + 32), chars_(kChunk + 128) {}
    ~SymbolLines() {
        wipe(symbols_);
        wipe(chars_);
    }
    SymbolLines(const SymbolLines&) = delete;
    SymbolLines& operator=(const SymbolLines&) = delete;

    // Adds the body bits of count words, a multiple of three up to kMaxWords.
    void put(const uint64_t* words, size_t count) {
        PackSymbols(words, count / 3, symbols_.data());
        for (size_t k = 0; k < count / 3 * 32; k += 32) {
            const char* symbols = symbols_.data() + k;
            char* out = chars_.data() + used_;
            std::memcpy(out, symbols, 32);
            if (lineLeft_ > 32) {
                used_ += 32;
                lineLeft_ -= 32;
            } else {
                // The line ends inside these 32 symbols: the break goes in, the rest after it.
                const size_t head = lineLeft_;
                out[head] = '\r';
                out[head + 1] = '\n';
                std::memcpy(out + head + 2, symbols + head, 32);
                used_ += 34;
                lineLeft_ = kSymbolsPerLine - (32 - head);
            }
            if (used_ > kChunk) {
                put_(std::string_view(chars_.data(), used_));
                used_ = 0;
            }
        }
    }
    // Adds the last bits of the body, the lowest `bits` of words, and writes everything out;
    // the last symbol, if partial, has its unfilled high bits 0 and ends no line.
    void finish(const uint64_t* words, size_t bits) {
        const size_t whole = bits / 192 * 3;
        put(words, whole);
        const size_t restBits = bits - 64 * whole;
        uint64_t rest[4] = {0, 0, 0, 0};
        for (size_t k = 0; 64 * k < restBits; ++k) rest[k] = words[whole + k];
        if (restBits % 64 != 0) rest[restBits / 64] &= ~uint64_t{0} >> (64 - restBits % 64);
        auto symbolAt = [&rest](size_t n) {
            const size_t bit = 6 * n;
            const uint64_t low = rest[bit / 64] >> (bit % 64);
            const uint64_t high = bit % 64 > 58 ? rest[bit / 64 + 1] << (64 - bit % 64) : 0;
            return SymbolAlphabet[(low | high) & 63];
        };
        for (size_t n = 0; n < restBits / 6; ++n) {
            chars_[used_++] = symbolAt(n);
            if (--lineLeft_ == 0) {
                chars_[used_++] = '\r';
                chars_[used_++] = '\n';
                lineLeft_ = kSymbolsPerLine;
            }
        }
        if (restBits % 6 != 0) chars_[used_++] = symbolAt(restBits / 6);
        put_(std::string_view(chars_.data(), used_));
        used_ = 0;
        OPENSSL_cleanse(rest, sizeof rest);
    }

private:
    const TextPieces& put_;
    std::vector<char> symbols_;  // of one chunk, and room for reading past its end
    std::vector<char> chars_;
    size_t used_ = 0;
    size_t lineLeft_ = kSymbolsPerLine;
};

// Finds the symbols of a body: the characters that are not control characters. It records,
// chunk by chunk in a bounded buffer, where control characters interrupt the body, so that a
// symbol is found by its index without copying the body. A body held whole is read where it
// lies; a body read in pieces passes through a window that keeps only what is still to come.
class SymbolReader {
public:
    // Reads the symbols of a body held whole.
    explicit SymbolReader(std::string_view body)
        : table_(SymbolDecodeTable()),
          breaks_(kScanChars + 1),
          chars_(body.data()),
          end_(body.size()),
          allRead_(true) {}
    // Reads the symbols of a body that read hands over piece by piece.
    explicit SymbolReader(const BodyReader& read)
        : table_(SymbolDecodeTable()), breaks_(kScanChars + 1), read_(&read), window_(kWindow) {
        chars_ = window_.data();
    }
    SymbolReader(const SymbolReader&) = delete;
    SymbolReader& operator=(const SymbolReader&) = delete;

    // Whether symbol s exists. Symbols are asked for in ascending order, and once a symbol is
    // asked for, the ones before it are never asked for again.
    bool has(int64_t s) { return s < limit_ || advance(s); }
    // The value of symbol s, which exists.
    uint32_t at(int64_t s) const { return table_[static_cast<uint8_t>(charOf(s))]; }
    // The value of symbol s, 0 where it does not exist.
    uint32_t valueOrZero(int64_t s) { return has(s) ? at(s) : 0; }

    // Where the symbols lie from the last one asked for up to limit: symbol s is
    // chars[s - first].
    struct Run {
        const char* chars;
        int64_t first;
        int64_t limit;
    };
    // The run of the last symbol asked for; asking for a symbol beyond it may move it.
    Run run() const { return {chars_, static_cast<int64_t>(base_) - skipped_, limit_}; }
    // The values of symbols s and s + 1 as v(s) | v(s + 1) << 6, each 0 where it does not
    // exist; exists tells whether s does.
    [[gnu::noinline]] uint32_t pair(int64_t s, bool& exists) {
        exists = has(s);
        if (!exists) return 0;
        // Asking for s + 1 may move the window past s, so s is read first.
        const uint32_t first = at(s);
        return first | valueOrZero(s + 1) << 6;
    }
    // The value of a character of the body.
    uint32_t valueOf(char c) const { return table_[static_cast<uint8_t>(c)]; }
    // Asks for one more line of the body's next chunk, so that it is at hand when scanned.
    void prefetch() {
        if (ahead_ < aheadEnd_) {
            __builtin_prefetch(chars_ + (ahead_ - base_));
            ahead_ += 64;
        }
    }

private:
    static constexpr size_t kScanChars = 16 * 1024;
    static constexpr size_t kWindow = size_t{1} << 20;

    // From symbol `symbol` on, symbol s is the character s + skipped.
    struct Break {
        int64_t symbol;
        int64_t skipped;
    };

    char charOf(int64_t s) const { return chars_[static_cast<size_t>(s + skipped_) - base_]; }

    [[gnu::noinline]] bool advance(int64_t s) {
        for (;;) {
            for (; next_ < count_; ++next_) {
                if (s < breaks_[next_].symbol) {
                    limit_ = breaks_[next_].symbol;
                    return true;
                }
                skipped_ = breaks_[next_].skipped;
            }
            if (s < scannedSymbols_) {
                limit_ = scannedSymbols_;
                return true;
            }
            if (scanned_ == end_ && allRead_) return false;
            scan();
        }
    }

    void scan() {
        if (scanned_ == end_ && !allRead_) readMore();
        count_ = 0;
        next_ = 0;
        const size_t to = std::min(end_, scanned_ + kScanChars);
        size_t c = scanned_;
        for (; c + 64 <= to; c += 64) {
            for (uint64_t m = controlMask(chars_ + (c - base_)); m != 0; m &= m - 1) {
                control(c + static_cast<size_t>(std::countr_zero(m)));
            }
        }
        for (; c < to; ++c) {
            if (static_cast<uint8_t>(chars_[c - base_]) < 32) control(c);
        }
        scanned_ = to;
        scannedSymbols_ = static_cast<int64_t>(to) - scanSkipped_;
        ahead_ = to;
        aheadEnd_ = std::min(end_, to + kScanChars);
    }

    // Fills the window with the characters that follow the ones scanned, which are never
    // asked for again: only symbols beyond them are.
    void readMore() {
        base_ = scanned_;
        size_t used = 0;
        while (used < window_.size() && !allRead_) {
            const size_t got = (*read_)(window_.data() + used, window_.size() - used);
            allRead_ = got == 0;
            used += got;
        }
        end_ = base_ + used;
    }

    void control(size_t c) {
        ++scanSkipped_;
        const int64_t symbol = static_cast<int64_t>(c) + 1 - scanSkipped_;
        if (count_ > 0 && breaks_[count_ - 1].symbol == symbol) {
            breaks_[count_ - 1].skipped = scanSkipped_;
        } else {
            breaks_[count_++] = {symbol, scanSkipped_};
        }
    }

    // One bit for each of the 64 characters at p that is a control character.
    static uint64_t controlMask(const char* p) {
#if defined(__SSE2__)
        const __m128i top = _mm_set1_epi8(31);
        uint64_t mask = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            const auto below =
                static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, top), x)));
            mask |= uint64_t{below} << (16 * k);
        }
        return mask;
#else
        uint64_t mask = 0;
        for (int k = 0; k < 64; ++k) {
            mask |= uint64_t{static_cast<uint8_t>(p[k]) < 32} << k;
        }
        return mask;
#endif
    }

    const DecodeTable& table_;
    std::vector<Break> breaks_;
    const BodyReader* read_ = nullptr;
    std::vector<char> window_;     // of a body read in pieces
    const char* chars_ = nullptr;  // where the character base_ of the body lies
    size_t base_ = 0;
    size_t end_ = 0;              // the characters at hand end here
    bool allRead_ = false;        // whether they are all the body has
    size_t count_ = 0;            // breaks found in the last scan
    size_t next_ = 0;             // the first of them not yet passed
    int64_t skipped_ = 0;         // control characters before the symbols being read
    int64_t limit_ = 0;           // the first symbol for which skipped_ may not hold
    size_t scanned_ = 0;          // characters scanned
    int64_t scanSkipped_ = 0;     // control characters among them
    int64_t scannedSymbols_ = 0;  // symbols among them
    size_t ahead_ = 0;            // the next character to prefetch
    size_t aheadEnd_ = 0;
};

// Collects data bits, least significant first, into the decoded block.
class DataBits {
public:
    explicit DataBits(size_t expectedBytes) { block_.reserve(expectedBytes + 16); }
    void put(uint64_t bit) {
        word_ |= bit << filled_;
        if (++filled_ == 64) {
            char bytes[8];
            storeLittleEndian(bytes, word_);
            appendSecret(block_, std::string_view(bytes, 8));
            OPENSSL_cleanse(bytes, sizeof bytes);
            word_ = 0;
            filled_ = 0;
        }
    }
    // The block, a partial last byte included.
    std::string take() {
        for (unsigned k = 0; k < filled_; k += 8) {
            const char byte = static_cast<char>(word_ >> k);
            appendSecret(block_, std::string_view(&byte, 1));
        }
        word_ = 0;
        return std::move(block_);
    }
    ~DataBits() { wipe(block_); }

private:
    std::string block_;
    uint64_t word_ = 0;
    unsigned filled_ = 0;
};

}  // namespace

int32_t KeySum(const TPassword& password, int32_t start) {
    const int32_t count = password.Count();
    // Signed 32-bit arithmetic that wraps, done unsigned where wrapping is defined.
    uint32_t sum = 1;
    size_t w = 0;
    for (int32_t k = 0; k < count; ++k) {
        const auto p = static_cast<int32_t>((int64_t{start} + k) % count) + 1;
        const int32_t factor = int32_t{password.CharAt(p)} - 31;
        sum += static_cast<uint32_t>(factor) * static_cast<uint32_t>(KeyWeights[w]);
        if (++w == KeyWeights.size()) w = 0;
    }
    return static_cast<int32_t>(sum);
}

namespace {

// Encodes into put; reserves in whole, when given, room for the longest text these steps can
// give, so that a text built from the pieces never moves.
void encode(std::string_view block, const TPassword& password, int32_t width, const TextPieces& put,
            ProgressSink* sink, std::string* whole) {
    RequireAccessCode(password);
    rng().rekey();
    const auto h1 = static_cast<int32_t>(RandomInt(64));
    const auto h2 = static_cast<int32_t>(RandomInt(64));
    const int64_t lead = LeadInBits(password, h1, h2);
    const int32_t count = password.Count();
    const int64_t blockBits = 8 * static_cast<int64_t>(block.size());
    const int64_t steps = block.empty() ? 0 : blockBits + 1;
    const std::string header = HeaderLine(h1, h2, width);
    if (whole != nullptr) {
        int64_t codeSum = 0, restSum = 0;
        for (int32_t i = 1; i <= count; ++i) {
            codeSum += password.CharAt(i);
            if (i <= steps % count) restSum += password.CharAt(i);
        }
        const int64_t maxBits = lead + steps * (15 + 6) + steps / count * codeSum + restSum;
        const int64_t maxSymbols = (maxBits + 5) / 6;
        whole->reserve(header.size() + static_cast<size_t>(maxSymbols + 2 * (maxSymbols / 81) + 2));
    }
    put(header);

    BodyChunks chunks;
    SymbolLines lines(put);
    ScaledProgress progress(sink, blockBits);

    // Body bits are counted from the start of the present chunk.
    auto start = static_cast<uint64_t>(lead);
    for (; start >= BodyChunks::kBits; start -= BodyChunks::kBits) {
        lines.put(chunks.words(), BodyChunks::kWords);
        chunks.next();
    }
    int32_t i = 1;
    for (int64_t k = 0; k < steps; ++k) {
        const uint32_t c = password.CharAt(i);
        if (++i > count) {
            i = 1;
            if (progress.active()) progress.Position(k + 1);
        }
        // The nibble lies in the chunk or in the word of the stream beyond it, and a step
        // is shorter than a chunk.
        uint64_t at = start + chunks.nibble(start) + c + 5;
        if (at >= BodyChunks::kBits) {
            lines.put(chunks.words(), BodyChunks::kWords);
            chunks.next();
            at -= BodyChunks::kBits;
        }
        chunks.put(at, k < blockBits ? static_cast<uint8_t>(block[k >> 3]) >> (k & 7) & 1 : 0);
        start = at + 1;
    }
    lines.finish(chunks.words(), start);
    progress.Hide();
}

}  // namespace

std::string HaystackEncode(std::string_view block, const TPassword& password, int32_t width,
                           ProgressSink* sink) {
    std::string text;
    try {
        encode(
            block, password, width, [&text](std::string_view piece) { appendSecret(text, piece); },
            sink, &text);
    } catch (...) {
        wipe(text);
        throw;
    }
    return text;
}

void HaystackEncodePieces(std::string_view block, const TPassword& password, int32_t width,
                          const TextPieces& put, ProgressSink* sink) {
    encode(block, password, width, put, sink, nullptr);
}

namespace {

// The decoding of a body whose symbols come from symbols, some bodySize characters long.
std::string decode(HeaderValues header, SymbolReader& symbols, int64_t bodySize,
                   const TPassword& password, ProgressSink* sink) {
    // HaystackDecodeReference, read bit by bit, is the plain form of this loop: after the
    // lead-in, every step reads a random nibble, skips nibble + the code's next character + 1
    // random bits, and takes the bit after them as data. Here a position in the body is a
    // symbol and a bit inside it, and the bits a step needs are taken from two symbols at once.
    const int32_t count = password.Count();
    ScaledProgress progress(sink, 8 * bodySize);

    int64_t codeSum = 0;
    for (int32_t i = 1; i <= count; ++i) codeSum += password.CharAt(i);
    const auto expectedSteps = static_cast<size_t>(6 * static_cast<double>(bodySize) /
                                                   (13.5 + static_cast<double>(codeSum) / count));
    DataBits data(expectedSteps / 8);

    const int64_t lead = LeadInBits(password, header.a, header.b);
    // A reader meets the end only when it reads past it: in the lead-in, or at the data
    // bit, the last read of each step. The data bit and the next step's nibble are five
    // bits in a row, so one look at two symbols serves both.
    bool end = lead > 0 && !symbols.has((lead - 1) / 6);
    int64_t symbol = lead / 6;                           // where the step begins: this symbol,
    auto bitInSymbol = static_cast<uint32_t>(lead % 6);  // at this bit of it (0..6)
    SymbolReader::Run run{nullptr, 0, 0};
    // The twelve bits of symbols at and at + 1, 0 where they do not exist; exists tells
    // whether the first does. Inside the run of the last symbol found, no lookup is needed.
    auto twoSymbols = [&](int64_t at, bool& exists) {
        if (at + 1 < run.limit) {
            exists = true;
            const char* chars = run.chars + (at - run.first);
            return symbols.valueOf(chars[0]) | symbols.valueOf(chars[1]) << 6;
        }
        const uint32_t bits = symbols.pair(at, exists);
        run = symbols.run();
        return bits;
    };
    uint32_t nibble = 0;
    if (!end) {
        bool exists;
        nibble = (twoSymbols(symbol, exists) >> bitInSymbol) & 15;
    }
    int32_t i = 1;
    while (!end) {
        const uint32_t codeChar = password.CharAt(i);
        if (++i > count) {
            i = 1;
            if (progress.active()) progress.Position(6 * symbol + bitInSymbol - lead);
        }
        symbols.prefetch();
        // The data bit lies behind the nibble's 4 bits and nibble + codeChar + 1 skipped ones.
        const uint32_t dataBit = bitInSymbol + nibble + codeChar + 5;
        symbol += dataBit / 6;
        bitInSymbol = dataBit % 6;
        bool exists;
        const uint32_t bits = twoSymbols(symbol, exists);
        end = !exists;
        data.put((bits >> bitInSymbol) & 1);
        nibble = (bits >> (bitInSymbol + 1)) & 15;
        ++bitInSymbol;
    }
    progress.Hide();
    return data.take();
}

}  // namespace

std::string HaystackDecode(std::string_view text, const TPassword& password, ProgressSink* sink) {
    RequireAccessCode(password);
    const ContainerParts parts = SplitContainer(text);
    SymbolReader symbols(parts.body);
    return decode({parts.a, parts.b}, symbols, static_cast<int64_t>(parts.body.size()), password,
                  sink);
}

std::string HaystackDecodePieces(std::array<char, 2> header, const BodyReader& read,
                                 int64_t bodySize, const TPassword& password, ProgressSink* sink) {
    RequireAccessCode(password);
    const HeaderValues values = ValuesOfHeader(header[0], header[1]);
    SymbolReader symbols(read);
    return decode(values, symbols, bodySize, password, sink);
}

}  // namespace velumo
