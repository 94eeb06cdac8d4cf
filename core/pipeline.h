// Saving lines into the container and opening it again: the cipher steps the commands run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "haystack.h"
#include "password.h"
#include "shuffle.h"

namespace velumo {

// Encrypts lines under the access code into the container at savePath: block width, text
// block, shuffle (leaving the table in positions), haystack written while it is encoded,
// atomic replacement. Every copy of the text it makes is wiped before it returns, on errors too.
void SaveLinesToContainer(const std::vector<std::string>& lines, const TPassword& password,
                          const std::string& savePath, TDynamicArray& positions,
                          ProgressSink* sink = nullptr);

// Throws NotAContainerError when the file fileName does not begin with a container's header
// line, and the errors of reading it.
void RequireContainerHeader(const std::string& fileName);

// Reads the container fileName (setting lineWidth from its header), decodes it into
// scrambled and builds positions for it. Each output is set as soon as its step succeeds,
// so a failure leaves the earlier ones set, as the window's fields would be.
void OpenContainer(const std::string& fileName, const TPassword& password, int32_t& lineWidth,
                   std::string& scrambled, TDynamicArray& positions, ProgressSink* sink = nullptr);

}  // namespace velumo
