/*
 * Turns lines into an encrypted container and a container back into its scrambled text. Saving
 * builds a fixed-width block, permutes it with a table drawn from the access code, and streams the
 * haystack encoding into a file replacement. Opening streams the body through the haystack decoder
 * and then draws the table the caller needs to unscramble.
 */
#include "pipeline.h"

#include <limits>

#include "containerformat.h"
#include "error.h"
#include "haystack_frame.h"
#include "readfile.h"
#include "secret.h"
#include "textblock.h"
#include "writefile.h"

namespace velumo {

void SaveLinesToContainer(const std::vector<std::string>& lines, const TPassword& password,
                          const std::string& savePath, TDynamicArray& positions,
                          ProgressSink* sink) {
    RequireAccessCode(password);
    const int32_t width = BlockWidth(lines);
    std::string block = BuildBlock(lines, width);
    WipeOnExit wipeBlock(block);
    ShufflePositions(static_cast<int32_t>(block.size()), password, positions);
    std::string scrambled = ApplyPositions(block, positions);
    WipeOnExit wipeScrambled(scrambled);
    // Wiped as soon as the scrambled copy exists, so only one copy of the text lives during the
    // long encode and write.
    wipe(block);
    WriteContainerPieces(savePath, [&](const PieceSink& put) {
        HaystackEncodePieces(scrambled, password, width, put, sink);
    });
}

void RequireContainerHeader(const std::string& fileName) {
    if (!ContainerReader(fileName).hasContainerHeader()) throw NotAContainerError(fileName);
}

void OpenContainer(const std::string& fileName, const TPassword& password, int32_t& lineWidth,
                   std::string& scrambled, TDynamicArray& positions, ProgressSink* sink) {
    ContainerReader file(fileName);
    lineWidth = file.lineWidth();
    std::string decoded = HaystackDecodePieces(
        file.headerCharacters(),
        [&file](char* into, size_t room) { return file.readBody(into, room); }, file.bodySize(),
        password, sink);
    WipeOnExit wipeDecoded(decoded);
    // The size is cast to int32_t for ShufflePositions, so anything larger is refused rather than
    // wrapped.
    if (decoded.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        throw Error("Datei " + fileName + " ist zu groß");
    }
    // The old contents are wiped before the swap; after it, decoded holds that wiped buffer, and
    // WipeOnExit clears it once more.
    wipe(scrambled);
    scrambled.swap(decoded);
    ShufflePositions(static_cast<int32_t>(scrambled.size()) - 1, password, positions);
}

}  // namespace velumo
