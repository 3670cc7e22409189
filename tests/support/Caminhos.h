#pragma once
// Where the checkout's files are, for the tests and the programs they start.
// Named here rather than on each test's compile line, so that the compile
// lines carry no path of the checkout and another checkout (a copy, another
// worktree) gets its objects back from the compiler cache.
#include <QString>

namespace pdv::test {

// The checkout the tests were built from.
QString sourceDir();
// Its official NF-e schemas (schemas/nfe).
QString schemasDir();

}
