/*
 * Searches a process's readable memory for given lines of Windows-1252 text, each in three
 * encodings. The constructor encodes every line in each encoding into one page-allocated arena,
 * with the read buffer behind it. It also builds a bitmap filter and a sorted list, both keyed on
 * the mixed first 8 bytes of each needle, so that scan rejects most positions with one bit test.
 * scan reads each readable region in buffer-sized chunks, cutting the arena out of them when the
 * process is this one, and marks per encoding and line whether a copy was seen. searchableLines
 * splits a text into distinct lines long enough to become needles.
 */
#include "memoryscan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>

#include "core/cp1252.h"
#include "tools/processmemory.h"

namespace velumo::tools {
namespace {

constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;  // odd, so mixing loses nothing
// The filter has 2^20 bits, held in 16,384 words of 64 bits.
constexpr int kFilterBits = 20;

// Writes the bytes of a Windows-1252 line in an encoding from out on (when out is set) and
// returns their number.
size_t encode(std::string_view line, Encoding encoding, uint8_t* out) {
    size_t n = 0;
    const auto put = [&](uint32_t byte) {
        if (out) out[n] = static_cast<uint8_t>(byte);
        ++n;
    };
    for (const char ch : line) {
        const char32_t c = cp1252ToUnicode(static_cast<uint8_t>(ch));
        switch (encoding) {
            case Encoding::Windows1252:
                put(static_cast<uint8_t>(ch));
                break;
            case Encoding::Utf16:
                put(c & 0xFF);
                put(c >> 8);
                break;
            case Encoding::Utf8:
                if (c < 0x80) {
                    put(c);
                } else if (c < 0x800) {
                    put(0xC0 | (c >> 6));
                    put(0x80 | (c & 0x3F));
                } else {
                    put(0xE0 | (c >> 12));
                    put(0x80 | ((c >> 6) & 0x3F));
                    put(0x80 | (c & 0x3F));
                }
                break;
        }
    }
    return n;
}

// The bit of the filter that stands for a mixed prefix.
uint64_t filterBit(uint64_t mixed) { return mixed >> (64 - kFilterBits); }

uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

const char* encodingName(Encoding encoding) {
    switch (encoding) {
        case Encoding::Windows1252:
            return "windows-1252";
        case Encoding::Utf8:
            return "utf-8";
        case Encoding::Utf16:
            return "utf-16";
    }
    return "";
}

size_t ScanFindings::count(Encoding encoding) const {
    const auto& lines = found[static_cast<size_t>(encoding)];
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), true));
}

// Lines shorter than kMinimumLength are rejected. Each line gets one needle per encoding, placed
// one after another in the arena in that order.
TextNeedles::TextNeedles(const std::vector<std::string_view>& lines) : lineCount_(lines.size()) {
    size_t total = 0;
    for (uint32_t i = 0; i < lines.size(); ++i) {
        if (lines[i].size() < kMinimumLength) throw std::invalid_argument("line too short");
        for (const Encoding e : kEncodings) {
            const size_t length = encode(lines[i], e, nullptr);
            needles_.push_back({total, length, i, static_cast<uint8_t>(e)});
            total += length;
            longest_ = std::max(longest_, length);
        }
    }
    // The buffer holds at least 1 MiB and at least twice the longest needle, so the tail of
    // longest − 1 bytes carried between reads still leaves room for new bytes.
    bufferSize_ = std::max<size_t>(size_t{1} << 20, 2 * longest_);
    arenaSize_ = total + bufferSize_;
    arena_ = static_cast<uint8_t*>(AllocatePages(arenaSize_));
    buffer_ = arena_ + total;

    filter_.assign((size_t{1} << kFilterBits) / 64, 0);
    for (uint32_t n = 0; n < needles_.size(); ++n) {
        const Needle& needle = needles_[n];
        encode(lines[needle.line], static_cast<Encoding>(needle.encoding), arena_ + needle.offset);
        // A needle is keyed by its first 8 bytes times kMix; the same key is computed at each
        // scanned position.
        const uint64_t mixed = load64(arena_ + needle.offset) * kMix;
        const uint64_t bit = filterBit(mixed);
        filter_[bit >> 6] |= uint64_t{1} << (bit & 63);
        byPrefix_.emplace_back(mixed, n);
    }
    // Sorted so that lower_bound in scanBuffer finds every needle sharing a key next to each
    // other.
    std::sort(byPrefix_.begin(), byPrefix_.end());
}

TextNeedles::~TextNeedles() { FreePages(arena_, arenaSize_); }

// Tests the first positions start offsets of data, and only those with at least 8 of the valid
// bytes behind them. A match also needs the whole needle within valid.
void TextNeedles::scanBuffer(const uint8_t* data, size_t positions, size_t valid,
                             ScanFindings& findings) const {
    for (size_t p = 0; p < positions && p + 8 <= valid; ++p) {
        const uint64_t mixed = load64(data + p) * kMix;
        const uint64_t bit = filterBit(mixed);
        if (!(filter_[bit >> 6] & (uint64_t{1} << (bit & 63)))) continue;
        // (mixed, 0) sorts before every entry with that key, so the loop below sees all needles
        // that share it.
        auto it = std::lower_bound(byPrefix_.begin(), byPrefix_.end(),
                                   std::pair<uint64_t, uint32_t>(mixed, 0));
        for (; it != byPrefix_.end() && it->first == mixed; ++it) {
            const Needle& needle = needles_[it->second];
            if (p + needle.length <= valid &&
                std::memcmp(data + p, arena_ + needle.offset, needle.length) == 0) {
                findings.found[needle.encoding][needle.line] = true;
            }
        }
    }
}

ScanFindings TextNeedles::scan(pid_t pid) const {
    ScanFindings findings;
    // One flag per line in each encoding; a line found several times simply stays true.
    for (auto& lines : findings.found) lines.assign(lineCount_, false);
    const ProcessMemory memory(pid);
    const std::vector<MemoryRegion> listed = memory.readableRegions();

    // The needles and the buffer would find themselves; a region that holds them (the kernel
    // merges neighbouring mappings) is read around them.
    const uintptr_t arenaBegin = pid == 0 ? reinterpret_cast<uintptr_t>(arena_) : 0;
    const uintptr_t arenaEnd = pid == 0 ? arenaBegin + arenaSize_ : 0;
    std::vector<MemoryRegion> regions;
    for (const MemoryRegion& r : listed) {
        if (r.end <= arenaBegin || r.begin >= arenaEnd) {
            regions.push_back(r);
            continue;
        }
        if (r.begin < arenaBegin) regions.push_back({r.begin, arenaBegin});
        if (r.end > arenaEnd) regions.push_back({arenaEnd, r.end});
    }

    for (const MemoryRegion& r : regions) {
        size_t carried = 0;
        for (uintptr_t address = r.begin; address < r.end;) {
            // Reads no more than fits behind the carried tail, nor past the region's end.
            const size_t want = std::min<uintptr_t>(bufferSize_ - carried, r.end - address);
            const size_t got = memory.read(buffer_ + carried, want, address);
            // A region that stops being readable is counted, and the rest of that region is
            // skipped.
            if (got == 0) {
                ++findings.unreadableRegions;
                break;
            }
            address += got;
            findings.bytesRead += got;
            const size_t valid = carried + got;
            // A copy that crosses into the next read is found there, whole.
            const size_t keep = address >= r.end ? 0 : std::min(valid, longest_ - 1);
            scanBuffer(buffer_, valid - keep, valid, findings);
            std::memmove(buffer_, buffer_ + valid - keep, keep);
            carried = keep;
        }
    }
    return findings;
}

// Splits at "\r", "\n" or a "\r\n" pair. Running i up to text.size() closes a last line that has
// no line end. Short lines and lines already seen are dropped, and the first copy keeps its place.
std::vector<std::string> searchableLines(std::string_view text) {
    std::vector<std::string> lines;
    std::set<std::string_view> seen;
    size_t begin = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
        const std::string_view line = text.substr(begin, i - begin);
        if (line.size() >= TextNeedles::kMinimumLength && seen.insert(line).second) {
            lines.emplace_back(line);
        }
        // A "\r\n" pair counts as one line end, so no empty line appears between its two
        // characters.
        if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
        begin = i + 1;
    }
    return lines;
}

}  // namespace velumo::tools
