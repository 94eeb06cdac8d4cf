// Searching a running process's memory for copies of the lines of a text.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velumo::tools {

// The forms a line may take in memory: the file's own bytes, Qt's strings, and UTF-8.
enum class Encoding { Windows1252, Utf8, Utf16 };
inline constexpr std::array<Encoding, 3> kEncodings{Encoding::Windows1252, Encoding::Utf8,
                                                    Encoding::Utf16};

// The name of an encoding as the scan reports it.
const char* encodingName(Encoding encoding);

// What a scan found: per encoding, whether each line occurs somewhere in memory.
struct ScanFindings {
    std::array<std::vector<bool>, kEncodings.size()> found;
    // Bytes read, and regions listed as readable that could not be read.
    size_t bytesRead = 0;
    size_t unreadableRegions = 0;

    // How many lines were found in an encoding.
    size_t count(Encoding encoding) const;
};

// The lines to look for, each in every encoding, held in memory of their own that a scan of
// the own process leaves out, together with the scan's read buffer. The caller can wipe its
// own copies of the lines once this holds them.
class TextNeedles {
public:
    // Takes Windows-1252 lines; each must be at least kMinimumLength bytes long.
    explicit TextNeedles(const std::vector<std::string_view>& lines);
    ~TextNeedles();
    TextNeedles(const TextNeedles&) = delete;
    TextNeedles& operator=(const TextNeedles&) = delete;

    // Shorter lines could turn up by chance, or as the eight bytes a search compares first.
    static constexpr size_t kMinimumLength = 10;

    // The number of lines.
    size_t size() const { return lineCount_; }

    // Reads every readable region of the process pid (0: this one) through /proc and looks for
    // every line in every encoding. Throws std::runtime_error when the region list cannot be
    // read.
    ScanFindings scan(pid_t pid = 0) const;

private:
    struct Needle {
        size_t offset;
        size_t length;
        uint32_t line;
        uint8_t encoding;
    };
    void scanBuffer(const uint8_t* data, size_t positions, size_t valid,
                    ScanFindings& findings) const;

    // One anonymous mapping: the encoded lines, then the read buffer.
    uint8_t* arena_ = nullptr;
    size_t arenaSize_ = 0;
    uint8_t* buffer_ = nullptr;
    size_t bufferSize_ = 0;
    size_t longest_ = 0;
    size_t lineCount_ = 0;
    std::vector<Needle> needles_;
    // Needles by a mix of their first eight bytes (never the bytes themselves, which a scan of
    // the own process would find): a bit filter, then a sorted list to search.
    std::vector<uint64_t> filter_;
    std::vector<std::pair<uint64_t, uint32_t>> byPrefix_;
};

// The distinct lines of a Windows-1252 text (CR LF, CR or LF breaks) that are long enough to
// look for.
std::vector<std::string> searchableLines(std::string_view text);

}  // namespace velumo::tools
