// velumo_memscan PID TEXTFILE: counts the lines of a Windows-1252 text that the process PID holds
// whole in its memory, in each encoding. Reading another process's memory takes root (or
// CAP_SYS_PTRACE) once the process has made itself undumpable, as velumo1 does.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

#include "memoryscan.h"

int main(int argc, char** argv) {
    using namespace velumo::tools;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PID TEXTFILE\n", argv[0]);
        return 2;
    }
    try {
        std::ifstream file(argv[2], std::ios::binary);
        if (!file) throw std::runtime_error(std::string("cannot read ") + argv[2]);
        const std::string text{std::istreambuf_iterator<char>(file), {}};
        const std::vector<std::string> lines = searchableLines(text);
        const TextNeedles needles({lines.begin(), lines.end()});
        const ScanFindings findings = needles.scan(std::stoi(argv[1]));
        if (findings.bytesRead == 0) throw std::runtime_error("no memory could be read");
        for (const Encoding e : kEncodings) {
            std::printf("%s=%zu ", encodingName(e), findings.count(e));
        }
        std::printf("lines=%zu read=%zu unreadable=%zu\n", needles.size(), findings.bytesRead,
                    findings.unreadableRegions);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
