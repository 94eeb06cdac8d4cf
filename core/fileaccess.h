// Reading a file through the operating system: open, size, read, close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velumo {

// An open file for reading, closed when the object ends.
class InputFile {
public:
    // Opens path without waiting for a writer. Throws Error "Datei %s kann nicht geöffnet
    // werden", and refuses pipes, devices and sockets, which could block or never end.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The file's size now. Throws Error.
    uint64_t size() const;
    // Reads up to room bytes, as many as one call gives; 0 at the file's end. Throws Error.
    size_t readSome(char* into, size_t room);

private:
    std::string path_;  // for messages
    intptr_t handle_ = -1;
};

}  // namespace velumo
