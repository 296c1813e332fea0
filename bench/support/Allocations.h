#pragma once
// Counts the program's C++ allocations: a benchmark linking this library has the global
// operator new replaced by a counting one, and reads the count around the work it measures.

namespace bench {

// Allocations through operator new since the program started.
long allocations();

}  // namespace bench
