// The key-time clock: whole milliseconds from a monotonic source, replaceable in tests.
#pragma once

#include <cstdint>
#include <functional>

namespace velumo {

// A source of key times in whole milliseconds; only differences between two readings count.
using KeyClock = std::function<int64_t()>;

// Milliseconds since an arbitrary fixed point, from a clock that never goes backwards.
int64_t monotonicMillis();

}  // namespace velumo
