// Wiping of secrets held in ordinary memory before it is released or reused.
#pragma once

#include <openssl/crypto.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace velumo {

// Overwrites every byte the string owns, spare capacity included, then empties it.
inline void wipe(std::string& s) {
    s.resize(s.capacity());
    OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

// Appends to a secret string; when the string must move to larger memory, the old copy is
// wiped, so growth leaves nothing of the secret behind.
inline void appendSecret(std::string& s, std::string_view more) {
    if (more.size() > s.capacity() - s.size()) {
        std::string larger;
        larger.reserve(std::max(s.size() + more.size(), 2 * s.capacity()));
        larger.append(s);
        wipe(s);
        s.swap(larger);
    }
    s.append(more);
}

// Overwrites every element the vector owns, spare capacity included, then empties it.
template <typename T>
void wipe(std::vector<T>& v) {
    v.resize(v.capacity());
    OPENSSL_cleanse(v.data(), v.size() * sizeof(T));
    v.clear();
}

// Wipes each string of a list and then the list itself.
inline void wipe(std::vector<std::string>& lines) {
    for (auto& line : lines) wipe(line);
    lines.clear();
    lines.shrink_to_fit();
}

// Wipes the object it guards when the scope ends, on errors too.
template <typename T>
class WipeOnExit {
public:
    explicit WipeOnExit(T& secret) : secret_(secret) {}
    ~WipeOnExit() { wipe(secret_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    T& secret_;
};

}  // namespace velumo
