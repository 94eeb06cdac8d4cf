// Reading files: a text file whole, and a container once from its start to its end, in pieces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velumo {

class InputFile;

// Reads a whole file. Throws Error "Datei %s kann nicht geöffnet werden", and refuses pipes,
// devices and sockets, which could block or never end.
std::string ReadWholeFile(const std::string& path);

// A container file read once from its start to its end: its header line when opened, then its
// body in pieces, so that the file is never held whole. Its text ends at the file's end or at
// its first NUL byte, and its lines may end in CR LF, CR or LF.
class ContainerReader {
public:
    // Opens path and reads its header line. Throws Error when the file cannot be read or is
    // not a regular one, EmptyContainerError when it holds no line.
    explicit ContainerReader(const std::string& path);
    ~ContainerReader();
    ContainerReader(const ContainerReader&) = delete;
    ContainerReader& operator=(const ContainerReader&) = delete;

    // The width the header line gives.
    int32_t lineWidth() const { return lineWidth_; }
    // The first two characters of the container text, a break after the header line counting
    // as CR LF.
    std::array<char, 2> headerCharacters() const { return headerCharacters_; }
    // Whether the header line has the form this program writes (see IsContainerHeaderLine).
    bool hasContainerHeader() const { return containerHeader_; }
    // The size of the body as the file's size at opening tells; the body may end sooner.
    int64_t bodySize() const { return bodySize_; }

    // Reads the next bytes of the body into `into`, at most room of them, and returns how many;
    // 0 only at its end. Throws Error when the file has become shorter since it was opened.
    size_t readBody(char* into, size_t room);

private:
    size_t readFile(char* into, size_t room);

    std::string path_;
    std::unique_ptr<InputFile> file_;
    uint64_t fileSize_ = 0;
    uint64_t fileRead_ = 0;
    std::vector<char> start_;  // the file's first bytes, read with the header line
    size_t startUsed_ = 0;     // of them, those already handed on or part of the header
    bool ended_ = false;
    int32_t lineWidth_ = 0;
    bool containerHeader_ = false;
    std::array<char, 2> headerCharacters_{};
    int64_t bodySize_ = 0;
};

}  // namespace velumo
