#include "replacefile.h"

#include "random.h"

namespace velumo {

std::string TemporaryReplacementPrefix(const std::string& name) {
    return '.' + name + ".velumo-tmp-";
}

std::string NewTemporaryReplacementName(const std::string& name) {
    static const char digits[] = "0123456789abcdef";
    std::string result = TemporaryReplacementPrefix(name);
    for (int k = 0; k < 8; ++k) result += digits[RandomInt(16)];
    return result;
}

ReplacementTestHooks& replacementTestHooks() {
    static ReplacementTestHooks hooks;
    return hooks;
}

}  // namespace velumo
