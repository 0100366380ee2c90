/*
 * The numeric kinds that parsing assigns and range checks use.
 */
#pragma once

namespace pekemaru {

enum class NumberKind { Int16, Int32, Single, Double };

}  // namespace pekemaru
