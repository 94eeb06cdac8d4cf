// Small file and error helpers shared by the tests of the container's files.
#pragma once

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "core/error.h"

namespace velumo::testing {

// The bytes of a file; empty when it cannot be read.
inline std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Creates or overwrites a file with bytes.
inline void putFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The message of the Error that action throws, or "(no error)".
inline std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace velumo::testing
