// Saving as the program does, with every container checked to open as saved: under the code
// that wrote it, the code check must never take it for another code's.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/codecheck.h"
#include "core/password.h"
#include "core/pipeline.h"
#include "core/secret.h"

namespace velumo::testing {

// Expects the container at path to have a container's header line and to decode under code
// into a block that the code check accepts.
inline void expectFitsItsCode(const std::string& path, const TPassword& code) {
    EXPECT_NO_THROW(RequireContainerHeader(path)) << path;
    int32_t lineWidth = 0;
    std::string scrambled;
    WipeOnExit wipeScrambled(scrambled);
    TDynamicArray positions;
    OpenContainer(path, code, lineWidth, scrambled, positions);
    EXPECT_TRUE(DecodedBlockFitsCode(scrambled, positions, lineWidth))
        << path << " saved under a code is taken for another code's container";
}

// SaveLinesToContainer, followed by expectFitsItsCode.
inline void saveChecked(const std::vector<std::string>& lines, const TPassword& code,
                        const std::string& path, TDynamicArray& positions,
                        ProgressSink* sink = nullptr) {
    SaveLinesToContainer(lines, code, path, positions, sink);
    expectFitsItsCode(path, code);
}

}  // namespace velumo::testing
