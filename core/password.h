// TPassword: the access-code store, its characters scattered over random bytes in locked memory.
#pragma once

#include <cstdint>

#include "clock.h"

namespace velumo {

// Holds up to 1000 characters of the access code, each at a randomly chosen index of a
// buffer of random bytes, and applies the pause rule at spaces as characters arrive.
class TPassword {
public:
    static constexpr int32_t kCapacity = 1000;

    // An empty, freshly wiped store whose key times come from the given clock. Throws Error
    // when too many stores are alive at once for the locked memory set aside for them.
    explicit TPassword(KeyClock clock = monotonicMillis);
    // Wipes, then overwrites and releases the locked memory.
    ~TPassword();
    TPassword(const TPassword&) = delete;
    TPassword& operator=(const TPassword&) = delete;

    // Appends one character, shifted by the pause verdict in force; ignored once full.
    void AddChar(uint8_t c);
    // The stored byte at a position 0..1000; beyond Count a random byte of the buffer.
    uint8_t CharAt(int32_t position) const;
    // Refills the buffer with random bytes, draws a new permutation, resets count and verdict.
    void Wipe();
    // Number of characters added since the last wipe.
    int32_t Count() const;

    // Sets up the locked memory that every store lives in, if not yet done; false when the
    // system would not lock it, so that it could be written out to the swap or page file.
    static bool PrepareLockedMemory();

private:
    struct State;
    State* state_;  // in OpenSSL's secure heap
    KeyClock clock_;
};

// True when both stores hold the same characters as stored, the pause verdicts included.
// Looks at every position up to the longer count, so the time taken tells nothing of where
// the two codes part.
bool SameCode(const TPassword& a, const TPassword& b);

}  // namespace velumo
