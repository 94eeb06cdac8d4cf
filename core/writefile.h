// Writing files in one step: a text held whole, or a container while it is being produced.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace velumo {

// Replaces the file at path with bytes in one step: on any failure the old file stays as it
// was and no temporary file is left. Throws Error.
void ReplaceFileAtomically(const std::string& path, std::string_view bytes);

// Told the number of bytes stored so far after each piece of a replacing write.
using WriteObserver = std::function<void(size_t stored)>;

// ReplaceFileAtomically in pieces of at most chunk bytes, telling observer after each piece;
// lets tests fail or stop a write midway.
void ReplaceFileAtomically(const std::string& path, std::string_view bytes, size_t chunk,
                           const WriteObserver& observer);

// Writes the container text to savePath, every line ended by CR LF, atomically.
void WriteContainer(const std::string& text, const std::string& savePath);

// Takes the next piece of a text being written; a piece is valid only during the call.
using PieceSink = std::function<void(std::string_view piece)>;

// WriteContainer for a text that produce hands to its sink piece by piece: it is written while
// it is produced, so that it is never held whole. Its lines must already end in CR LF, except
// perhaps the last, which gets one. Any failure, produce's included, leaves the old file as it
// was and no temporary file. Throws Error.
void WriteContainerPieces(const std::string& savePath,
                          const std::function<void(const PieceSink&)>& produce);

}  // namespace velumo
