/*
 * Holds what the haystack encoder and decoder share: refusing an empty access code, building and
 * parsing the header line, deriving the lead-in length from KeySum and the two header values, and
 * scaling progress. LeadInBits must get the same h1 and h2 on both sides: the encoder draws them
 * and writes them into the header line, and the decoder reads them back through ValuesOfHeader or
 * SplitContainer.
 */
#include "haystack_frame.h"

#include <limits>

#include "containerformat.h"
#include "error.h"

namespace velumo {

void RequireAccessCode(const TPassword& password) {
    if (password.Count() < 1) throw Error("Kein Zugangscode eingegeben");
}

std::string HeaderLine(int32_t h1, int32_t h2, int32_t width) {
    std::string line;
    // A header character is 48 + value, so values 0..63 become the characters from '0' upward.
    line += static_cast<char>(48 + h1);
    line += static_cast<char>(48 + h2);
    line += std::to_string(width);
    line += kHeaderSentence;
    line += "\r\n";
    return line;
}

int64_t LeadInBits(const TPassword& password, int32_t h1, int32_t h2) {
    // Example: h1 = 1, h2 = 2 and a 5-character code give 66 % 5 = 1, so KeySum starts reading at
    // position 2.
    const int32_t start = (h1 * 64 + h2) % password.Count();
    const int64_t n = int64_t{KeySum(password, start)} + h1 + h2;
    // A negative sum gives no lead-in, and a sum of 0 still gives one bit.
    return n >= 0 ? n + 1 : 0;
}

HeaderValues ValuesOfHeader(char first, char second) {
    const int32_t a = static_cast<uint8_t>(first) - 48;
    const int32_t b = static_cast<uint8_t>(second) - 48;
    // Characters below '0' can make the start negative, and a negative start would stay negative
    // under the modulo in LeadInBits.
    if (a * 64 + b < 0) throw Error("Der Kopf des Containers ist ungültig");
    return {a, b};
}

ContainerParts SplitContainer(std::string_view text) {
    if (text.size() < 2) throw Error("Der Container ist zu kurz");
    const HeaderValues header = ValuesOfHeader(text[0], text[1]);
    const size_t lf = text.find('\n');
    // Without a line feed, the whole text is taken as the body.
    return {header.a, header.b, lf == std::string_view::npos ? text : text.substr(lf + 1)};
}

ScaledProgress::ScaledProgress(ProgressSink* sink, int64_t max) : sink_(sink) {
    if (sink_ == nullptr) return;
    // Bodies above 256 MiB count more bits than the display's 32 bits hold.
    while ((max >> shift_) > std::numeric_limits<int32_t>::max()) ++shift_;
    max_ = max >> shift_;
    sink_->Max(static_cast<int32_t>(max_));
    // A negative Step counts as 0, so every position is reported.
    step_ = std::max(sink_->Step(), 0);
    sink_->Position(0);
    sink_->Visible(true);
}

ScaledProgress::~ScaledProgress() { Hide(); }

void ScaledProgress::Hide() {
    if (sink_ == nullptr) return;
    sink_->Visible(false);
    // Clearing the sink makes a second Hide, and the destructor after it, do nothing.
    sink_ = nullptr;
}

}  // namespace velumo
