// The one error type: an exception carrying the system's own German message (UTF-8).
#pragma once

#include <stdexcept>
#include <string>

namespace velumo {

// An error that the windows show to the user as it stands.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace velumo
