#include "savecost.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "error.h"
#include "haystack.h"
#include "haystack_frame.h"
#include "streams.h"
#include "textblock.h"

namespace velumo {
namespace {

// Buffers of the encoder and the writer, and room for the rest of the program meanwhile.
constexpr uint64_t kFixedMemory = uint64_t{32} << 20;

uint64_t ceilDiv(uint64_t a, uint64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

// The greatest lead-in over every pair of header values: its start position runs over every
// residue of the code's length, and h1 + h2 reaches 126.
int64_t greatestLeadIn(const TPassword& password) {
    const int32_t starts = std::min(password.Count(), 64 * 64);
    int64_t sum = std::numeric_limits<int64_t>::min();
    for (int32_t start = 0; start < starts; ++start) {
        sum = std::max<int64_t>(sum, KeySum(password, start));
    }
    return std::max<int64_t>(0, sum + 126 + 1);
}

// The sum of the random nibbles of steps steps, at most. Each is uniform on 0..15 from the
// generator, so their sum exceeds its mean by more than this margin with a probability below
// 2^-40 (Hoeffding's bound); a save that still did would fail cleanly on a full disk.
uint64_t nibbleSumBound(uint64_t steps) {
    const double s = static_cast<double>(steps);
    const double margin = 15.0 * std::sqrt(s * 40.0 * std::log(2.0) / 2.0);
    const double bound = std::ceil(7.5 * s + margin);
    return std::min<uint64_t>(15 * steps, static_cast<uint64_t>(bound));
}

[[noreturn]] void refuse(const std::string& reason) {
    throw Error(reason + "; es wurde nichts gespeichert, der bisherige Container ist unverändert");
}

}  // namespace

uint64_t ContainerBytesBound(int64_t blockLength, int32_t width, const TPassword& password) {
    RequireAccessCode(password);
    const int32_t count = password.Count();
    const uint64_t steps = blockLength > 0 ? 8 * static_cast<uint64_t>(blockLength) + 1 : 0;
    // Each step is its nibble, its code character and six bits more; the characters cycle.
    uint64_t codeSum = 0, restSum = 0;
    for (int32_t i = 1; i <= count; ++i) {
        codeSum += password.CharAt(i);
        if (static_cast<uint64_t>(i) <= steps % static_cast<uint64_t>(count)) {
            restSum += password.CharAt(i);
        }
    }
    const uint64_t bits = static_cast<uint64_t>(greatestLeadIn(password)) + 6 * steps +
                          steps / static_cast<uint64_t>(count) * codeSum + restSum +
                          nibbleSumBound(steps);
    const uint64_t symbols = ceilDiv(bits, 6);
    const uint64_t header = HeaderLine(0, 0, width).size();
    return header + symbols + 2 * ceilDiv(symbols, kSymbolsPerLine);
}

SaveCost EstimateSaveCost(const std::vector<std::string>& lines, const TPassword& password) {
    const int32_t width = BlockWidth(lines);
    if (static_cast<int64_t>(lines.size()) > (std::numeric_limits<int32_t>::max() - 1) / width) {
        throw Error("Der Text ist zu groß zum Verschlüsseln");
    }
    const auto length = static_cast<int64_t>(lines.size()) * width;
    SaveCost cost;
    cost.containerBytes = ContainerBytesBound(length, width, password);
    // The text block and its scrambled copy, and the position table of four bytes a character.
    cost.memoryBytes = 6 * static_cast<uint64_t>(length) + kFixedMemory;
    return cost;
}

uint64_t ContainerBytesAtLeast(uint64_t blockLength, const TPassword& password) {
    uint32_t lowest = 0;
    for (int32_t i = 1; i <= password.Count(); ++i) {
        lowest = i == 1 ? password.CharAt(i) : std::min<uint32_t>(lowest, password.CharAt(i));
    }
    // Every step takes its code character and six bits more, its nibble perhaps nothing.
    return 8 * blockLength * (lowest + 6) / 6;
}

void CheckLoadFits(uint64_t fileBytes, const TPassword& password, const std::string& fileName,
                   const std::string& folder) {
    // Four bytes of a file give at least one character of the block: a line of one UTF-16
    // character and its break.
    const uint64_t block = fileBytes / 4;
    const SaveRoom room = QuerySaveRoom(folder);
    const uint64_t least = ContainerBytesAtLeast(block, password);
    if (block > uint64_t{std::numeric_limits<int32_t>::max()} - 1 || least > room.diskBytes) {
        throw Error(
            "Die Datei " + fileName +
            " ist zu groß, um je gespeichert zu werden: ihr Container bräuchte mindestens " +
            SizeText(least, true) + ", das Dateisystem des Ordners " + folder + " fasst nur " +
            SizeText(room.diskBytes, false));
    }
    // The bytes read, and the text in the window, two bytes a character.
    const uint64_t memory = 3 * fileBytes + kFixedMemory;
    if (memory > room.freeMemoryBytes) {
        throw Error("Zum Laden der Datei " + fileName + " braucht es etwa " +
                    SizeText(memory, true) + " Arbeitsspeicher, verfügbar sind aber nur " +
                    SizeText(room.freeMemoryBytes, false));
    }
}

void CheckSaveFits(const SaveCost& cost, const SaveRoom& room, const std::string& folder) {
    if (cost.containerBytes > room.freeDiskBytes) {
        refuse("Der Container braucht bis zu " + SizeText(cost.containerBytes, true) +
               ", im Ordner " + folder + " sind aber nur " + SizeText(room.freeDiskBytes, false) +
               " frei");
    }
    if (cost.memoryBytes > room.freeMemoryBytes) {
        refuse("Das Speichern braucht etwa " + SizeText(cost.memoryBytes, true) +
               " Arbeitsspeicher, verfügbar sind aber nur " +
               SizeText(room.freeMemoryBytes, false));
    }
}

std::string SizeText(uint64_t bytes, bool roundUp) {
    const bool giga = bytes >= 1'000'000'000;
    const uint64_t unit = giga ? 100'000'000 : 100'000;  // tenths of a GB or an MB
    const uint64_t tenths = roundUp ? ceilDiv(bytes, unit) : bytes / unit;
    return std::to_string(tenths / 10) + ',' + std::to_string(tenths % 10) + (giga ? " GB" : " MB");
}

}  // namespace velumo
