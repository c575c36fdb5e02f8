// Which order each piece of a plan goes to, where an order file names several orders of one width.
#pragma once

#include <vector>

// One order's range of pieces: the demand alone where it has no tolerance.
struct order_range {
    long long min = 0;
    long long max = 0;
};

// The pieces of one item type, allocated.
struct type_allocation {
    std::vector<double> totals;               // per order, in the file's order
    std::vector<std::vector<double>> shares;  // shares[j][o]: pieces of pattern j that go to order o
    std::vector<double> surplus;              // per pattern: pieces beyond every order's maximum
};

// Allocates the pieces of one item type (cut[j]: what used pattern j cuts of it over all its rolls,
// in the report's order) to its orders (in the file's order), first orders first: every order gets
// its minimum, earlier orders before later ones where the pieces do not reach every minimum; then
// what is left tops the orders up to their maximums in the same order; what passes every maximum is
// surplus. The pieces then go out pattern by pattern: the first order takes its total from the first
// patterns, the next order goes on where it stopped, and the surplus takes the last pieces.
type_allocation allocate_pieces(const std::vector<order_range>& orders, const std::vector<double>& cut);
