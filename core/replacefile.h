// FileReplacement: replaces a file in one step, leaving no temporary file that nothing removes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace velumo {

// A new version of a file, written beside it and put in its place by commit. A symbolic link
// is followed to the file it names, which is replaced. Until commit the old file stays as it
// was; a replacement dropped without commit leaves nothing behind. A temporary name, where one
// is needed, is the file's own name with ".velumo-tmp-" and eight random hex digits, behind a
// dot; a process killed meanwhile leaves it to the next replacement in that folder.
class FileReplacement {
public:
    // Opens the new version. Throws Error "Datei %s kann nicht erstellt werden" when the folder
    // takes no new file, and refuses a path that names something other than a regular file.
    // failureNote ends each write error, saying what stays as it was.
    FileReplacement(const std::string& path, std::string failureNote);
    // Removes the new version unless it was committed.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Appends bytes; false on failure, whose cause writeError then names. Safe from one other
    // thread at a time.
    bool write(const char* data, size_t size);
    // The error for the last failed write: "Stream-Write-Fehler" with cause, file and note.
    std::string writeError() const;
    // Starts storing length bytes from offset from on the disk without waiting for them, so
    // that little is left for commit to flush; only a hint.
    void startWriteBack(uint64_t from, uint64_t length);
    // Stores the new version durably and puts it in the old one's place. Throws Error.
    void commit();

private:
    void createNamed();
    void fail(int error);
    // What the system's error code means, in words for the user.
    static std::string causeOf(int error);

    std::string path_;  // as given, for messages
    std::string failureNote_;
    std::string folder_;
    std::string name_;       // of the file replaced, inside folder_
    std::string temporary_;  // the temporary name, once the new version has one
    int folderFd_ = -1;      // unused on Windows
    int fd_ = -1;            // on Windows the C runtime's descriptor over the file's handle
    int error_ = 0;          // errno, or on Windows the system's error code
    bool committed_ = false;
};

// Removes the temporary files of replacements of path that no running replacement uses; the
// program does so at its start. Returns how many it removed.
int RemoveReplacementLeftovers(const std::string& path);

// The final file a path names after following symbolic links (at most 40); the path itself
// when it names nothing yet.
std::string FollowLinks(const std::string& path);

// The prefix of every temporary name for the file called name.
std::string TemporaryReplacementPrefix(const std::string& name);
// A fresh temporary name for the file called name: the prefix and eight random hex digits.
std::string NewTemporaryReplacementName(const std::string& name);

// Lets tests go without unnamed temporary files and stop a replacement at "sync" (before its
// data is flushed) or "rename" (when it has its temporary name).
struct ReplacementTestHooks {
    bool unnamedUnavailable = false;  // always so on Windows
    std::function<void(std::string_view stage)> atStage;
};
ReplacementTestHooks& replacementTestHooks();

}  // namespace velumo
