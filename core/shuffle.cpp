#include "shuffle.h"

#include "error.h"
#include "secret.h"

namespace velumo {
namespace {

// Hands out the access code's characters from position 1 on, cycling through Count.
class KeyCursor {
public:
    explicit KeyCursor(const TPassword& password) : password_(password), count_(password.Count()) {}
    int64_t next() {
        const int64_t k = password_.CharAt(position_);
        if (++position_ > count_) position_ = 1;
        return k;
    }

private:
    const TPassword& password_;
    const int32_t count_;
    int32_t position_ = 1;
};

// The remainder of value modulo n in 0..n-1, for either sign of value. Steps stay within one
// n of the range for all but the smallest blocks, where it saves a division.
int64_t modulo(int64_t value, int64_t n) {
    if (value >= 0 && value < n) return value;
    if (value >= n && value - n < n) return value - n;
    if (value < 0 && value + n >= 0) return value + n;
    const int64_t r = value % n;
    return r < 0 ? r + n : r;
}

}  // namespace

void ShufflePositions(int32_t n, const TPassword& password, TDynamicArray& table) {
    wipe(table);
    if (n < 0) return;
    table.assign(static_cast<size_t>(n) + 1, 0);
    for (int32_t i = 0; i < n; ++i) table[i] = i + 1;

    KeyCursor key(password);
    int64_t b = 0;
    for (int32_t j = 0; j < n; ++j) {
        b = modulo(b + key.next(), n);
        std::swap(table[j], table[b]);
    }
    int64_t d = n - 1;
    for (int32_t j = n - 1; j >= 0; --j) {
        d = modulo(d - 7 * key.next(), n);
        std::swap(table[j], table[d]);
    }
}

std::string ApplyPositions(std::string_view block, const TDynamicArray& table) {
    if (table.size() < block.size()) {
        throw Error("Die Positionstabelle ist kürzer als der Textblock");
    }
    std::string scrambled(block.size(), '\0');
    for (size_t i = 0; i < block.size(); ++i) {
        const int32_t p = table[i];
        if (p < 1 || static_cast<size_t>(p) > block.size()) {
            wipe(scrambled);
            throw Error("Die Positionstabelle zeigt aus dem Textblock hinaus");
        }
        scrambled[i] = block[p - 1];
    }
    return scrambled;
}

}  // namespace velumo
