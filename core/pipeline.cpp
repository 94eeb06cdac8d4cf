#include "pipeline.h"

#include <limits>

#include "container.h"
#include "error.h"
#include "haystack_frame.h"
#include "secret.h"
#include "textblock.h"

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
    wipe(block);
    WriteContainerPieces(savePath, [&](const PieceSink& put) {
        HaystackEncodePieces(scrambled, password, width, put, sink);
    });
}

void OpenContainer(const std::string& fileName, const TPassword& password, int32_t& lineWidth,
                   std::string& scrambled, TDynamicArray& positions, ProgressSink* sink) {
    std::string decoded;
    WipeOnExit wipeDecoded(decoded);
    UseContainerText(fileName, lineWidth, [&](std::string_view text) {
        wipe(decoded);
        decoded = HaystackDecode(text, password, sink);
    });
    if (decoded.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        throw Error("Datei " + fileName + " ist zu groß");
    }
    wipe(scrambled);
    scrambled.swap(decoded);
    ShufflePositions(static_cast<int32_t>(scrambled.size()) - 1, password, positions);
}

}  // namespace velumo
