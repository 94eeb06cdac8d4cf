// Fuzz target: arbitrary bytes as a container file, opened, checked against its code and
// rebuilt under a fixed code.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/codecheck.h"
#include "core/containerformat.h"
#include "core/error.h"
#include "core/haystack.h"
#include "core/pipeline.h"
#include "core/savecost.h"
#include "core/secret.h"
#include "core/textblock.h"
#include "support/fakes.h"

namespace {

// The file that every input is written to, kept in memory.
const std::string& containerFile() {
    static const std::string path = [] {
        const int fd = memfd_create("container", MFD_CLOEXEC);
        if (fd < 0) std::abort();
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    return path;
}

void putInput(const uint8_t* data, size_t size) {
    const int fd = std::stoi(containerFile().substr(14));
    if (ftruncate(fd, 0) != 0) std::abort();
    for (size_t done = 0; done < size;) {
        const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velumo;
    // Short low characters make short steps, so that small inputs decode to many bytes.
    static testing::TypedPassword code("!0");
    putInput(data, size);

    int32_t lineWidth = 0;
    std::string scrambled;
    WipeOnExit wipeScrambled(scrambled);
    TDynamicArray positions;
    WipeOnExit wipePositions(positions);
    try {
        OpenContainer(containerFile(), code.password, lineWidth, scrambled, positions);
    } catch (const EmptyContainerError&) {
        // Only a file without any line is an empty container.
        if (size > 0 && data[0] != 0) std::abort();
        return 0;
    } catch (const Error&) {
        return 0;
    }
    std::vector<std::string> lines = RebuildLines(scrambled, positions, lineWidth);
    WipeOnExit wipeLines(lines);
    // A block that fits its code holds whole rows, each closed by filler, so each rebuilds.
    const bool fits = DecodedBlockFitsCode(scrambled, positions, lineWidth);
    if (fits && lines.size() != (scrambled.size() - 1) / static_cast<size_t>(lineWidth))
        std::abort();
    try {
        RequireContainerHeader(containerFile());
    } catch (const Error&) {
    }

    const size_t length = scrambled.empty() ? 0 : scrambled.size() - 1;
    const size_t row = lineWidth <= 0 ? 1 : static_cast<size_t>(lineWidth);
    if (positions.size() != scrambled.size() || lines.size() != length / row) std::abort();
    for (const auto& line : lines) {
        if (line.size() > row) std::abort();
        // Filler only ever trails a line, so no rebuilt line ends in a character of its range.
        if (!line.empty() && static_cast<uint8_t>(line.back()) <= 32) std::abort();
    }

    // Saving the rebuilt lines again never takes more than the size given beforehand.
    const SaveCost cost = EstimateSaveCost(lines, code.password);
    const int32_t width = BlockWidth(lines);
    std::string block = BuildBlock(lines, width);
    WipeOnExit wipeBlock(block);
    std::string text = HaystackEncode(block, code.password, width);
    WipeOnExit wipeText(text);
    const size_t written = text.size() + (text.ends_with('\n') ? 0 : 2);
    if (written > cost.containerBytes) std::abort();
    return 0;
}
