#include "haystack.h"

#include "haystack_reference.h"

namespace velumo {

int32_t KeySum(const TPassword& password, int32_t start) {
    const int32_t count = password.Count();
    // Signed 32-bit arithmetic that wraps, done unsigned where wrapping is defined.
    uint32_t sum = 1;
    size_t w = 0;
    for (int32_t k = 0; k < count; ++k) {
        const auto p = static_cast<int32_t>((int64_t{start} + k) % count) + 1;
        const int32_t factor = int32_t{password.CharAt(p)} - 31;
        sum += static_cast<uint32_t>(factor) * static_cast<uint32_t>(KeyWeights[w]);
        if (++w == KeyWeights.size()) w = 0;
    }
    return static_cast<int32_t>(sum);
}

std::string HaystackEncode(std::string_view block, const TPassword& password, int32_t width,
                           ProgressSink* sink) {
    return HaystackEncodeReference(block, password, width, sink);
}

std::string HaystackDecode(std::string_view text, const TPassword& password, ProgressSink* sink) {
    return HaystackDecodeReference(text, password, sink);
}

}  // namespace velumo
