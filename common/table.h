// The tables that describe a kind of thing once, one row a kind (data types,
// compressions): rows stand in the order of their enumerator, so that a
// row's index is its value.
#pragma once

#include <cstddef>
#include <iterator>
#include <vector>

namespace table {

// True when row i has the enumerator of value i, for every row.
template <typename Row, size_t N> constexpr bool InTypeOrder(const Row (&rows)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (static_cast<size_t>(rows[i].type) != i)
            return false;
    return true;
}

// The rows as a vector, made once.
template <typename Row, size_t N> const std::vector<Row> &AsVector(const Row (&rows)[N])
{
    static const std::vector<Row> vector(std::begin(rows), std::end(rows));
    return vector;
}

} // namespace table
