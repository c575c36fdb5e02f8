// The allocation of a plan's pieces to the orders of one width.
#include "report/allocation.h"

#include <algorithm>

type_allocation allocate_pieces(const std::vector<order_range>& orders, const std::vector<double>& cut) {
    type_allocation a;
    a.totals.assign(orders.size(), 0.0);
    a.shares.assign(cut.size(), std::vector<double>(orders.size(), 0.0));
    a.surplus.assign(cut.size(), 0.0);
    double left = 0;
    for (double pieces : cut) left += pieces;
    // Every minimum is served before the next loop tops any order up, so an early order's
    // tolerance cannot use up a later order's minimum. Orders 2..4 and 3..3 with cut {5, 4}:
    // totals 2 and 3, then 4 and 3, leaving 2.
    for (std::size_t o = 0; o < orders.size(); ++o) {
        a.totals[o] = std::min(left, static_cast<double>(orders[o].min));
        left -= a.totals[o];
    }
    for (std::size_t o = 0; o < orders.size(); ++o) {
        const double more = std::min(left, static_cast<double>(orders[o].max - orders[o].min));
        if (!(more > 0)) continue;
        a.totals[o] += more;
        left -= more;
    }
    // j and open carry over from order to order: above, order 0 takes 4 of pattern 0, order 1 its
    // last piece and 2 of pattern 1.
    std::size_t j = 0;
    double open = cut.empty() ? 0.0 : cut[0];  // pieces of pattern j not yet given out
    for (std::size_t o = 0; o < orders.size(); ++o) {
        double wanted = a.totals[o];
        while (wanted > 0 && j < cut.size()) {
            const double take = std::min(wanted, open);
            a.shares[j][o] += take;
            wanted -= take;
            open -= take;
            // A pattern that cuts 0 pieces is stepped over here too, so the loop always advances.
            if (open <= 0 && ++j < cut.size()) open = cut[j];
        }
    }
    // Starts with the rest of the pattern the orders stopped in, then takes later patterns whole:
    // above, surplus[1] is 2.
    for (; j < cut.size(); open = ++j < cut.size() ? cut[j] : 0.0) a.surplus[j] += open;
    return a;
}
