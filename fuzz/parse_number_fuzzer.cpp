// Parses arbitrary texts as numbers and checks that the value fits its kind; formats the
// value again and checks that the print form reads back close to it.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/run_error.h"
#include "files/number_format.h"
#include "files/number_parse.h"

namespace {

using namespace pekemaru;

void check(bool condition, const char* what, std::string_view text) {
    if (!condition) {
        std::fprintf(stderr, "parse_number_fuzzer: %s for \"%.*s\"\n", what,
                     static_cast<int>(text.size()), text.data());
        std::abort();
    }
}

bool fitsKind(double value, NumberKind kind) {
    switch (kind) {
        case NumberKind::Int16:
            return value == std::floor(value) && value >= -32768 && value <= 32767;
        case NumberKind::Int32:
            return value == std::floor(value) && value >= -2147483648.0 && value <= 2147483647.0;
        case NumberKind::Single:
            return static_cast<double>(static_cast<float>(value)) == value;
        case NumberKind::Double:
            return std::isfinite(value);
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ParsedNumber parsed;
    try {
        parsed = parseNumber(text);
    } catch (const RunError& error) {
        check(error.number == errc::overflow, "an error other than 6", text);
        return 0;
    }
    check(fitsKind(parsed.value, parsed.kind), "value outside its kind", text);

    // The print form has 6 or 15 significant digits and reads back within their rounding;
    // only a value at the very top of its range may round up beyond it.
    bool fewDigits = parsed.kind == NumberKind::Int16 || parsed.kind == NumberKind::Single;
    double magnitude = std::fabs(parsed.value);
    // A suffix keeps the kind: without one, a short Double would read back as a Single.
    std::string printed = formatNumber(parsed.value, parsed.kind) + (fewDigits ? "!" : "#");
    ParsedNumber again;
    try {
        again = parseNumber(printed);
    } catch (const RunError& error) {
        check(error.number == errc::overflow && magnitude > (fewDigits ? 3.4e38 : 1.7976e308),
              "print form does not read back", printed);
        return 0;
    }
    double tolerance = (fewDigits ? 6e-6 : 6e-15) * magnitude + (fewDigits ? 1.2e-38 : 1e-320);
    check(std::fabs(again.value - parsed.value) <= tolerance, "print form reads back wrong",
          printed);
    return 0;
}
