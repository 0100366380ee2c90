#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "base/run_error.h"
#include "files/number_rules.h"
#include "runtime/error_trap.h"

namespace pekemaru {

// Bytes an element takes when the size limit of an array is counted.
template <typename T>
inline constexpr std::size_t elementBytes = 0;
template <>
inline constexpr std::size_t elementBytes<std::string> = 7;
template <>
inline constexpr std::size_t elementBytes<float> = 4;

// A one-dimensional table of texts or Single reals whose every access tests its index.
// Made once, by create or else by the first access with 11 elements (indexes 0 to 10),
// and never resized. `Trap` tells whether an error handler is running.
template <typename T, typename Trap = ErrorTrap>
class BoundedArray {
    static_assert(elementBytes<T> != 0, "elements are texts or Single reals");

  public:
    static constexpr std::int32_t maxUpperBound = 32766;
    static constexpr std::size_t maxBytes = 65536;
    static constexpr std::int32_t implicitCount = 11;

    explicit BoundedArray(const Trap& trap) : trap_(trap) {}

    // Makes upperBound + 1 elements, all empty or 0. Raises 76 while a handler runs, 10 when
    // the array exists, 5 for a bound outside 0..32766, 9 beyond 65536 bytes, 7 without memory.
    void create(std::int32_t upperBound) {
        if (trap_.handlerRunning()) raise(errc::arrayInHandler);
        if (created_) raise(errc::arrayCreatedTwice);
        if (upperBound < 0 || upperBound > maxUpperBound) raise(errc::illegalArgument);
        std::size_t count = static_cast<std::size_t>(upperBound) + 1;
        if (count * elementBytes < T >> maxBytes) raise(errc::subscriptOutOfRange);
        make(count);
    }

    // The element at `index`; raises 9 when it is negative or not below the count.
    T& at(std::int32_t index) {
        if (!created_) {
            if (trap_.handlerRunning()) raise(errc::arrayInHandler);
            make(implicitCount);
        }
        if (index < 0 || static_cast<std::size_t>(index) >= elements_.size()) {
            raise(errc::subscriptOutOfRange);
        }
        return elements_[static_cast<std::size_t>(index)];
    }

    // The same with a real index, converted by rounding (halves away from zero); beyond
    // the 32-bit range that conversion raises 6.
    T& at(double index) { return at(toInteger(index, NumberKind::Int32)); }

    bool created() const { return created_; }
    std::int32_t count() const { return static_cast<std::int32_t>(elements_.size()); }

  private:
    void make(std::size_t count) {
        try {
            elements_.assign(count, T{});
        } catch (const std::bad_alloc&) {
            raise(errc::outOfMemory);
        }
        created_ = true;
    }

    const Trap& trap_;
    std::vector<T> elements_;
    bool created_ = false;
};

}  // namespace pekemaru
