/*
 * Encodes and decodes one bit at a time, the plain form of the word-based codec. After a lead-in
 * of random bits, each data bit takes one step: a random nibble r, low bit first, then r + code
 * character + 1 random filler bits, then the data bit. The encoder adds bits through Tverpacker
 * and puts the header line before the packed body. The decoder reads them back in the same order
 * through Tentpacker and hands each data bit to Tbyteobj.
 */
#include "haystack_reference.h"

#include "haystack_frame.h"
#include "random.h"
#include "secret.h"
#include "streams.h"

namespace velumo {

std::string HaystackEncodeReference(std::string_view block, const TPassword& password,
                                    int32_t width, ProgressSink* sink) {
    RequireAccessCode(password);
    rng().rekey();
    Tbitobj bitReader;
    Tverpacker packer;
    bitReader.SetText(block);
    const auto h1 = static_cast<int32_t>(RandomInt(64));
    const auto h2 = static_cast<int32_t>(RandomInt(64));
    // The lead-in depends on the random header values, which the header line records so that the
    // decoder can recompute it.
    for (int64_t k = LeadInBits(password, h1, h2); k > 0; --k) packer.PutBit(RandomBit());

    ScaledProgress progress(sink, bitReader.BitCount());
    int64_t steps = 0;
    int32_t i = 1;
    while (!bitReader.Eof()) {
        const uint32_t r = RandomInt(16);
        // The nibble's bits go out lowest first, the order in which the decoder rebuilds r.
        for (uint32_t bit = 1; bit <= 8; bit *= 2) packer.PutBit((r & bit) != 0);
        const uint32_t c = password.CharAt(i);
        ++steps;
        if (++i > password.Count()) {
            i = 1;
            progress.Position(steps);
        }
        // Example: r = 3 and a code character of 65 give 69 filler bits.
        for (uint32_t k = r + c + 1; k > 0; --k) packer.PutBit(RandomBit());
        // A random bit is drawn and dropped where the data bit goes, so the generator's stream
        // stays aligned with the word-based encoder, which overwrites that drawn bit.
        [[maybe_unused]] const bool displacedByData = RandomBit();
        packer.PutBit(bitReader.GetBit());
    }
    progress.Hide();

    std::string body = packer.GetText();
    // The body is wiped when the function leaves, on errors too.
    WipeOnExit<std::string> wipeBody(body);
    std::string text = HeaderLine(h1, h2, width);
    appendSecret(text, body);
    return text;
}

std::string HaystackDecodeReference(std::string_view text, const TPassword& password,
                                    ProgressSink* sink) {
    RequireAccessCode(password);
    const ContainerParts parts = SplitContainer(text);
    Tentpacker unpacker;
    Tbyteobj byteWriter;
    unpacker.SetText(parts.body);

    ScaledProgress progress(sink, unpacker.BitCount());
    int64_t consumed = 0;
    // The same lead-in is skipped, recomputed from the header values.
    for (int64_t k = LeadInBits(password, parts.a, parts.b); k > 0; --k) unpacker.GetBit();
    int32_t i = 1;
    while (!unpacker.Eof()) {
        const uint32_t e = password.CharAt(i);
        if (++i > password.Count()) {
            i = 1;
            progress.Position(consumed);
        }
        uint32_t r = 0;
        for (uint32_t bit = 1; bit <= 8; bit *= 2) {
            if (unpacker.GetBit()) r |= bit;
        }
        consumed += 4;
        for (uint32_t k = r + e + 1; k > 0; --k) unpacker.GetBit();
        // Consumed counts the bits read, on the scale of BitCount, so progress is updated once per
        // cycle of the code.
        consumed += r + e + 1;
        byteWriter.PutBit(unpacker.GetBit());
        consumed += 1;
    }
    progress.Hide();
    return byteWriter.GetText();
}

}  // namespace velumo
