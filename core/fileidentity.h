// FileIdentity: whether two paths name the same file, however they are spelt.
#pragma once

#include <string>

namespace velumo {

// True when a and b name one file: the same existing file reached through any links, relative
// parts or hard links; or, where neither exists yet, the same name in the same folder, so that
// writing either would create the other.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace velumo
