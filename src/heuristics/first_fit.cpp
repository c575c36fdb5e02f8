// First fit decreasing over a demand.
#include "heuristics/first_fit.h"

#include <algorithm>
#include <numeric>

std::vector<std::vector<int>> first_fit_rolls(const problem_data& problem, const std::vector<long long>& demand) {
    const int n = problem.item_count;
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return problem.widths[a] > problem.widths[b]; });
    std::vector<std::vector<int>> rolls;
    std::vector<double> room;
    for (int i : order) {
        for (long long piece = 0; piece < demand[i]; ++piece) {
            std::size_t r = 0;
            while (r < rolls.size() && room[r] < problem.widths[i]) ++r;
            if (r == rolls.size()) {
                rolls.emplace_back(n, 0);
                room.push_back(problem.roll_width);
            }
            ++rolls[r][i - 1];
            room[r] -= problem.widths[i];
        }
    }
    return rolls;
}
