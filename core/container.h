// The container file: its name beside the program, its lines, writing and reading it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

namespace velumo {

// The error for a container file that holds no line at all, so no header.
class EmptyContainerError : public Error {
public:
    // The error for the file fileName.
    explicit EmptyContainerError(const std::string& fileName)
        : Error("Der Index der Liste überschreitet das Maximum (0): die Datei " + fileName +
                " ist leer") {}
};

// The container's name: the program file's name with its extension replaced by ".txt".
std::string ContainerFileName(const std::string& programPath);

// The program file's folder followed by ContainerFileName.
std::string ContainerSavePath(const std::string& programPath);

// Cuts a text at CR LF, lone CR and lone LF; a NUL byte ends the text.
std::vector<std::string> SplitLines(std::string_view text);

// Replaces the file at path with bytes in one step: on any failure the old file stays as it
// was and no temporary file is left. Throws Error.
void ReplaceFileAtomically(const std::string& path, std::string_view bytes);

// Told the number of bytes stored so far after each piece of a replacing write.
using WriteObserver = std::function<void(size_t stored)>;

// ReplaceFileAtomically in pieces of at most chunk bytes, telling observer after each piece;
// lets tests fail or stop a write midway.
void ReplaceFileAtomically(const std::string& path, std::string_view bytes, size_t chunk,
                           const WriteObserver& observer);

// Reads a whole file. Throws Error "Datei %s kann nicht geöffnet werden".
std::string ReadWholeFile(const std::string& path);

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

// Calls use with the container text of fileName, as ReadContainer returns it, and sets
// lineWidth from its header line (also when use fails). Reads the file in place where it
// already is in that form, so that no copy of it is made; use may then run a second time, on
// a joined copy, when the file turns out not to be. Throws Error.
void UseContainerText(const std::string& fileName, int32_t& lineWidth,
                      const std::function<void(std::string_view)>& use);

// The container text of a file, every line ended by CR LF; sets lineWidth from its header
// line only on success. Throws Error.
std::string ReadContainer(const std::string& fileName, int32_t& lineWidth);

}  // namespace velumo
