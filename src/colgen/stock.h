// Several roll types ("/r:") before the engine runs: whether the stock can cover the demand, and the
// master with a starting column of every roll type.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "colgen/column_generation.h"
#include "master/master.h"
#include "problem/problem.h"

// lp_solve's tolerances are absolute: with costs far apart the duals it prices come out wrong (with
// the example's coil at a cost of 10^11 beside the file's roll at 1, the relaxation of 16.1667 came
// out as 16.2436, and pricing ran to its column limit; at 10^10 it was still right). So the costs
// above 0 may span at most this factor.
constexpr double max_cost_range = 1e9;

// "" where the roll types' costs above 0 span at most max_cost_range, else the message saying they
// do not.
std::string cost_range_fault(const std::vector<roll_type>& types);

// The first roll type at least as wide as every item, narrowest first; -1 where none is.
int narrowest_roll_for_all(const problem_data& problem, const std::vector<roll_type>& types);

// Whether the stock can cover the demand: shortage is "" when it can, else one line saying which
// widths run short and by how much. First the material of the pieces that only limited roll types
// can hold, then, where some piece fits no unlimited roll type, the relaxation that cuts as much as
// the counts allow (a column generation over every roll type that minimises what stays uncut),
// whose columns in use are left in covering; prints nothing. A failed solve or a refused call is
// the result's failure, and claims nothing either way.
outcome stock_shortage(const problem_data& problem, const std::vector<roll_type>& types,
                             std::string& shortage, std::vector<pattern>& covering);

// The master over every roll type: the starting model's patterns (cut from roll type start_type),
// then the one-cut columns of every other roll type and the covering columns not among them,
// listed (numbered on) with the empty line after them. Fills columns with the master's patterns and
// their bounds; empty where lp_solve cannot build it, the call it refused in refused.
lp_handle stock_master_model(std::FILE* out, const problem_data& problem, const std::vector<roll_type>& types,
                             const pattern_set& start, int start_type, const std::vector<pattern>& covering,
                             pattern_set& columns, outcome& refused);
