// The haystack codec bit by bit through the stream classes: the reference that the fast
// codec must match bit for bit, kept for tests and benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "haystack.h"
#include "password.h"

namespace velumo {

// HaystackEncode one random draw and one bit at a time.
std::string HaystackEncodeReference(std::string_view block, const TPassword& password,
                                    int32_t width, ProgressSink* sink = nullptr);

// HaystackDecode one bit at a time.
std::string HaystackDecodeReference(std::string_view text, const TPassword& password,
                                    ProgressSink* sink = nullptr);

}  // namespace velumo
