// Fuzz target: whole runs (every starting model, with and without "/1", and "/b") on small instances
// decoded from the bytes: a few item types, small demands, a kerf.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "input_file.h"
#include "run/run.h"

namespace {

std::FILE* sink() {
    static std::FILE* null = std::fopen("/dev/null", "w");
    return null;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    std::size_t at = 0;
    auto next = [&]() -> unsigned { return at < size ? data[at++] : 0u; };

    static const char* const generators[] = {"", "/o", "/c", "/f", "/p"};
    const unsigned mode = next();
    const char* generator = generators[mode % 5];
    const bool stop_after_one = (mode / 5) % 2;
    const bool best_plan = (mode / 10) % 2;

    const unsigned roll = 10 + next() % 200;
    const unsigned kerf = next() % 4;
    const unsigned types = 1 + next() % 6;
    std::string text = std::to_string(roll) + "\n" + std::to_string(kerf) + "\n";
    for (unsigned i = 0; i < types; ++i) {
        // Widths from 1 up to the roll, sometimes halves; demands 0..9.
        const unsigned w = 1 + next() % roll;
        const bool half = next() % 4 == 0 && w < roll;
        text += std::to_string(w) + (half ? ".5" : "") + "\n" + std::to_string(next() % 10) + "\n";
    }

    const std::string& path = write_input_file(text.data(), text.size());

    std::vector<const char*> argv{"keldrun", path.c_str()};
    if (*generator) argv.push_back(generator);
    if (stop_after_one) argv.push_back("/1");
    if (best_plan) argv.push_back("/b");
    const int status = run_keldrun(static_cast<int>(argv.size()), argv.data(), sink(), sink());
    // Valid small instances always end in a plan.
    if (status != 0) std::abort();
    return 0;
}
