/*
 * Gives key times as whole milliseconds read from the steady clock.
 */
#include "clock.h"

#include <chrono>

namespace velumo {

int64_t monotonicMillis() {
    using namespace std::chrono;
    // duration_cast truncates, so any part of a millisecond is dropped.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace velumo
