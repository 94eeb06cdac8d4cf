// What a save will take before it starts: the container's size, the memory, and whether they fit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "password.h"

namespace velumo {

// The most a save of some lines can take.
struct SaveCost {
    uint64_t containerBytes = 0;  // the container file, at most
    uint64_t memoryBytes = 0;     // working memory beyond the lines themselves
};

// What there is room for at a save's target.
struct SaveRoom {
    uint64_t freeDiskBytes = 0;    // free to this user in the target's filesystem
    uint64_t freeMemoryBytes = 0;  // memory this process can still take
    uint64_t diskBytes = 0;        // the whole of the target's filesystem
};

// The container size of a text block of blockLength characters in rows of width under the
// access code, at most: the format fixes everything but the random header values and the
// random nibble of each step, and these are bounded from above.
uint64_t ContainerBytesBound(int64_t blockLength, int32_t width, const TPassword& password);

// The container size of a text block of blockLength characters under the access code, at
// least, whatever its width.
uint64_t ContainerBytesAtLeast(uint64_t blockLength, const TPassword& password);

// Throws Error when a plain text file of fileBytes bytes could never be saved under the access
// code into folder, or cannot be loaded into the memory there is: checked before reading it.
void CheckLoadFits(uint64_t fileBytes, const TPassword& password, const std::string& fileName,
                   const std::string& folder);

// The cost of saving lines under the access code. Throws Error when the text is too large
// for the format or the code is empty.
SaveCost EstimateSaveCost(const std::vector<std::string>& lines, const TPassword& password);

// The free space of the filesystem that holds folder, and the memory this process can take.
// An amount that cannot be learnt counts as unlimited.
SaveRoom QuerySaveRoom(const std::string& folder);

// Throws Error, naming both figures, when cost does not fit into room; folder is named too.
void CheckSaveFits(const SaveCost& cost, const SaveRoom& room, const std::string& folder);

// A size for the user in MB below 1 GB, else in GB, with a decimal comma; rounded up when
// roundUp is set, else down, so that a need never reads smaller than the room it exceeds.
std::string SizeText(uint64_t bytes, bool roundUp);

}  // namespace velumo
