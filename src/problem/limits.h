// Every budget and tolerance of a run, each named once with the measurement that chose it (from the
// shared benchmark instances unless said otherwise). A budget is a count (simplex iterations, nodes,
// passes, table cells), never a clock, so a run gives the same result on any machine; "/t:" is the
// only wall-time bound. The input's own limits (widths, demands, types) are in problem.h.
#pragma once

#include <cstddef>

// ---- Tolerances ----

// A pattern fits a roll when its pieces, kerf included, exceed the roll's width by at most this share
// of it: the rounding of a sum of real widths, far below anything a cutting plan could use. The same
// share tells two widths apart and two costs equal.
constexpr double fit_slack = 1e-9;

// A priced pattern is worth a column only where its value per unit of its roll type's cost (its
// duals, plus the dual of its roll type's stock row) is at least this; below it on exact pricing the
// relaxation is optimal. No measurement recorded.
constexpr double pricing_threshold = 1.000001;

// A solver value within this of a whole number is that number: a roll count, a rounded bound
// (ceil(z - whole_slack)), a column entry. lp_solve's integrality tolerance is 10^-7.
constexpr double whole_slack = 1e-6;

// The exact table's pattern is lp_solve's answer, with no model solved, only where every other
// pattern is worse by this much (relative): far beyond lp_solve's own tolerances, so that its
// branch and bound could not have settled on another one.
constexpr double unique_margin = 1e-6;

// The rounding of a decimal or of a quotient: a width is whole after scaling only within this share
// (a width a hair off a whole number, what a CAD export in millimetres gives, is not, since its
// patterns are not those of the whole one); a cost prints with the digits that tell it apart within
// it; a width goes into a room less than once past this share of it.
constexpr double rounding_slack = 1e-12;

// The early stop a hair below the known optimum: below the rounding of either sum, far inside
// lp_solve's improvement tolerance, so it stops at the same first optimal solution it would keep.
constexpr double break_hair = 1e-11;

// Absolute: a quotient of costs or counts, a sum of duals, a column's value within this of a whole
// number (or of 0) is that number, the rounding noise of a few operations on values of order one
// where the relative fit_slack has no scale to be a share of.
constexpr double noise_slack = 1e-9;

// Costs are whole after scaling by a power of ten up to this, or have no common unit: a millionth of
// a roll's cost is below any price a plan is made for.
constexpr double max_cost_scale = 1e6;

// The least cost whole rolls can add up to at or above a bound ("/b" with several roll types) is
// found where every cost is a whole multiple of 1 / S for an S up to lattice_scale_limit (costs by
// width over a file roll of up to 10^7, the stock benchmark's widths of 50 to 1,500,000), within
// lattice_slack of a whole multiple (the rounding of one quotient), over a table of one bit per
// attainable total up to the bound plus the cheapest unlimited roll: at most lattice_total_limit
// bits (8 MiB; the stock benchmark's largest it serves, Scholl3 at 5.6 million, builds in a few
// milliseconds; Gschwind-Irnich's 900 million are left out).
constexpr double lattice_scale_limit = 1e7;
constexpr double lattice_slack = 1e-9;
constexpr long long lattice_total_limit = 1LL << 26;

// With several roll types, the plan the dives leave above the bound is repacked a few rolls at a
// time (search/repack.h): at most repack_tries sets of at most repack_rolls_limit rolls, each set's
// pieces solved exactly within repack_states states and repack_nodes patterns. On bench/run stock
// these gave 54 cheaper plans of 180 and 2 more proofs at a median time ratio of 2.95 / 3.35
// (against 3.04 / 3.47 without); 200 sets of 20,000 states took Falkenauer_u120_19 with two more
// widths from 0.17 s to 3.1 s for nothing.
constexpr long long repack_tries = 50;
constexpr int repack_rolls_limit = 5;
constexpr long long repack_states = 2000;
constexpr long long repack_nodes = 20000;
// Where costs are finer than the cheapest roll's (costs by width), the repacking takes moves at the
// same cost that gather the waste as well: at most repack_moves sets, of repack_rolls_limit rolls at
// first, one more (up to repack_set_rolls) after repack_stuck_sets sets in a row without a move, and
// the search ends once sets of repack_set_rolls rolls make no move so often in a row; a set beyond
// repack_states states is packed by exact fills within repack_fill_work table words. Measured on 29
// of bench/run stock's unproven runs (60 s, two at a time, load 4-6), against last stop's table:
// 18 plans cheaper, none dearer, 5 proven, with 5,000 sets and no end at the largest sets; ending
// there after 100 sets without a move took Falkenauer_u120_19 limited from 2.4 s to 0.4 s but 9
// plans came out dearer than without the end (one proof lost); after 300, with 20,000 sets, 3
// dearer and 3 cheaper at about the same times. Four exact-fill searches a set instead of one, or
// half the others drawn among the rolls with waste, moved as many plans up as down. On the whole of
// bench/run stock (two at a time) the landed counts proved 41 / 36 of 90 (unlimited / limited)
// against 36 / 31, at median time ratios of 2.02 / 3.55 (load 5-10); sets of up to 20 rolls proved
// 46 / 37, none dearer, but each several-width run took a quarter longer (the median of its time
// over the same run's at 12), the ratios 3.12 / 4.13 (load 13-21): not taken.
constexpr long long repack_moves = 20000;
constexpr int repack_set_rolls = 12;
constexpr long long repack_stuck_sets = 300;
constexpr long long repack_fill_work = 200000;
// Plans of more rolls are not repacked (their rolls are listed one by one): ten times the stock
// benchmark's largest, Belov_gau3's 1,050.
constexpr long long repack_plan_rolls = 10000;

// With several roll types and costs finer than the cheapest roll's, the packing by exact fills
// over the whole demand (search/exact_fill.h) after the dives: at most exact_fill_work words of its
// subset-sum tables built (cleared and filled), over exact_fill_tries searches from the start of an
// equal share each (all but the first trying each roll's fills in a random order), with
// exact_fill_alternatives fills tried for each roll. Measured with bench/run stock (60 s a run,
// two at a time, load 11 to 22): at 10^7 words over 100 tries, 23 unlimited and 16 limited of 90
// proven (13 and 13 before), but the limited variant's median time over the single width's rose to
// 3.88 (3.00 before), its failed searches spending the whole budget; at 3·10^6 over 30, 21 and 16
// proven at 2.10 and 2.71. The plans it finds, it finds in a few hundredths of a second. Packing
// alone over that benchmark (the least cost above the material's bound as target, 10^8 words):
// 2 fills a roll over 1,000 tries found 23 and 6, 3 over 100 found 22 and 5, 12 over 100 found
// 10 and 2: the first fills, tried again in other orders, beat deeper backtracking. The same
// counts serve the packing after the dives, below the plan in hand: with it, 12 unlimited and 6
// limited plans came out cheaper, none dearer, and 36 and 31 proven as without it (the time it
// adds was not measured side by side).
constexpr long long exact_fill_work = 3000000;
constexpr int exact_fill_tries = 30;
constexpr int exact_fill_alternatives = 2;
// One roll's table holds at most so many words (32 MiB): the stock benchmark's largest,
// GI_csAA125_1's 125 types on rolls up to 650,000 wide, holds 1.3 million. The search keeps a level
// per roll, so the open demand may hold at most exact_fill_pieces pieces: four times the stock
// benchmark's largest (Belov_gau3, 2,500).
constexpr long long exact_fill_table_words = 1LL << 22;
constexpr long long exact_fill_pieces = 10000;

// Searches that count nodes read the clock of "/t:" once per this many (the knapsack search, the
// exact search, the enumeration of maximal patterns): a node costs a few nanoseconds, a reading more.
constexpr long long clock_check_nodes = 4096;

// ---- Master solves ----

// Outside "/b": simplex iterations per row and column of the model, plus a base, before a master
// solve counts as stalled and is recovered on the model built anew (each recovery solve gets as
// many): five times the longest solve that ends (181 per row and column).
constexpr long long master_iterations_per_size = 1000;
constexpr long long master_iterations_base = 100000;

// With "/b": a pass's solve starts from the last basis and mostly needs a handful of iterations, so
// the first try gets few; one that runs out is stalling, and the retry with the primal simplex from
// the slack basis gets more. The second pair also bounds every residual solve of the search and the
// shortage check's solves with several roll widths. No measurement recorded.
constexpr long long warm_iterations_per_size = 5;
constexpr long long search_iterations_per_size = 50;
constexpr long long search_iterations_base = 10000;
// With several roll types the first try gets at most so many: the several types' masters of the
// Hard28 instances stall there again and again, each stall spending the whole first try (some
// 16,000 iterations, 0.4 to 0.8 s) before the primal retry gets through in about 1,000. On
// bench/run stock (both variants, 15,604 several-type pass solves) the longest first try that
// ended took 9,446 iterations (Hard28_BPP13, limited), and 46 that stalled spent 23 s, 9 s of it
// past this count.
constexpr long long several_types_warm_iterations = 10000;

// ---- Pricing ----

// A best-plan run prices the smoothed duals first: this share those of the best bound so far, the
// rest the master's (no measurement of the share recorded).
constexpr double dual_smoothing = 0.75;

// Priced columns after which pricing ends unproven; a best-plan run may price this many per item
// type where that is more, since with pricing as cheap as the search makes it, instances of
// hundreds of types reach the relaxation's bound only past the plain limit.
constexpr int column_limit = 1000;
constexpr int best_plan_columns_per_type = 10;

// lp_solve's knapsack: nodes of its branch and bound. The slowest knapsack that ends takes about 6
// million (Schwerin2_BPP100, 46 types). The fuzz build lowers it a hundredfold, so that a knapsack
// that wanders is a slow input rather than a fault.
#ifndef KELDRUN_KNAPSACK_NODES
#define KELDRUN_KNAPSACK_NODES 20000000
#endif
constexpr long long lp_knapsack_nodes = KELDRUN_KNAPSACK_NODES;

// The exact tables: widths are made whole by a power of ten up to this, the capacity (the roll so
// scaled) at most max_table_capacity, and item types (or chunks) times capacity at most the work of
// each use: above these a table costs more than the branch and bound it saves (no measurement
// recorded; the best-plan run, where the table replaces lp_solve altogether, was given the larger).
constexpr double max_width_scale = 10000;
constexpr long long max_table_capacity = 4000000;
constexpr long long max_guided_table_work = 60000000;       // the table that guides lp_solve
constexpr long long max_table_only_work = 250000000;        // the table that prices alone (/b, "/r:")
constexpr long long max_chunk_table_work = 60000000;        // the bounded table, chunks times capacity

// The branch-and-bound knapsack where the roll is too wide for a table: on the passes of the large
// instances it needs up to about 10^5 nodes, a few milliseconds, where lp_solve takes most of a
// second; past the budget lp_solve alone costs no more than it would have. Pricing alone it
// replaces lp_solve altogether and may take longer.
constexpr long long guided_search_nodes = 5000000;
constexpr long long search_only_nodes = 50000000;
constexpr long long bounded_search_nodes = 5000000;
// Above this many cells a table costs more than the search mostly does, so the search goes first,
// its budget (at least search_least_nodes) keeping its worst case near the table's cost: a node
// costs about as much as cells_per_node cells.
constexpr long long search_first_cells = 4000000;
constexpr long long cells_per_node = 16;
constexpr long long search_least_nodes = 100000;

// ---- The plain integer phase ----

// Its branch and bound is cut short where it stalls, not where it works: once one node has taken
// this many simplex iterations per row and column of the model, plus a base, without the node count
// moving (a relaxation going round degenerate vertices, as on the AI and ANI instances at node 1).
// Over both benchmark sets under every starting model, with and without "/1" (runs of at most a
// minute), the most one node took and still ended is 1,344 per row and column (Hard28_BPP360 with
// /p): this is eleven times that.
constexpr long long integer_stall_per_size = 15000;
constexpr long long integer_stall_base = 10000;
// Nodes of the whole search, a guard against a run without end only: the "/1" runs that end within
// a minute visit at most 1.5 million nodes, at about 50,000 a second, so a run that would end within
// ten minutes needs some 3 * 10^7, a thirtieth of this.
constexpr long long integer_nodes = 1000000000;

// ---- The best-plan search ("/b") ----

// Simplex work, in iterations times the model's rows plus columns, of a best-plan run's master
// solves (past it pricing ends unproven), of the search's dives, and of its branch and bound. No
// measurement recorded.
constexpr long long best_plan_master_work = 300000000;
constexpr long long best_plan_dive_work = 100000000;
constexpr long long best_plan_branch_work = 100000000;

// The branch and bound after the dives: nodes, and iterations per row and column plus the search's
// base, the branch work shared out over the model's size but never below the base. No measurement
// recorded.
constexpr long long search_node_limit = 1000;
constexpr long long branch_iterations_per_size = 100;

// Nodes of the search tree after the dives (residual problems solved, each priced to its end). A
// node starts from its parent's last basis, unscaled, which takes it a few dual simplex iterations
// where the slack basis took hundreds: on the Hard28 instances a node costs about a millisecond of
// CPU. Their plans at the bound came at nodes 42 (BPP13), 77 (BPP40), 870 (BPP709) and 1,614
// (BPP60, after 11.5 million work; 1,717 nodes and 543 million from the slacks), and at 4,932 for
// BPP40 with the scaled model: which vertex a degenerate node's relaxation takes decides the
// dives. The trees whose optimum lies above the rounded bound (Hard28_BPP14, 175, 359,
// Belov53NIRUP_12000108_0035) found nothing better at 20,000 nodes than at 2,000; at 8,000 their
// trees took 5 to 9 s and their runs 11 to 18 s alone, where 2,000 nodes from the slacks had taken
// runs of 31 to 36 s (`bench/run run --options /b --jobs 2`, load 11-19). From the slack basis
// the trees that closed had needed 125 to 129 nodes (AI_402_10000_DI_5 and _45, ANI_201_2500_NR_18
// and _28), while those that did not were no nearer at 50,000.
constexpr long long tree_node_limit = 8000;
// The simplex work of the tree's residual solves (iterations times the model's rows plus columns,
// as the dives' work counts it). It bounds the trees whose nodes are large: on ANI_402_10000_NR_23
// and _45 (402 types, about 2,500 columns a node), whose trees find nothing, a node takes about
// 350,000 of it and as long in pricing as in the simplex, so 400 million there took 30 s of tree
// from the parent's basis (20 s from the slacks); at 200 million their runs took 41 and 37 s, base
// 48 and 49 s, side by side at load 11-19. The Hard28 plans at the bound take at most 58 million.
constexpr long long tree_work_limit = 200000000;
// The tree runs only where the bound is at most this many of the cheapest rolls: it fixes rolls a
// branching at a time and closes a node only within a cost unit of the plan in hand, which plans of
// hundreds of millions of rolls (demands in billions) never reach, while every node costs a
// residual solve. The largest optimum of the shared benchmark sets is 2,142 rolls.
constexpr double tree_roll_limit = 100000;
// A node of the tree whose open demand makes at most this many states (the product of every open
// demand plus one, and every count left plus one) is solved by the exact search, which tries at
// most tree_exact_nodes patterns there: a twentieth of the exact search's own limits, so that a
// node costs about what a residual solve does. No measurement of these figures recorded.
constexpr long long tree_exact_states = 100000;
constexpr long long tree_exact_nodes = 1000000;

// The patterns within the gap between the plan in hand and the bound (search/gap_patterns.h), and
// the tree over them alone. A node of that tree solves a model of every pattern that fits its open
// demand, about 2 microseconds a column: 8,000 nodes over 10,000 patterns took 15.7 s
// (Belov53NIRUP_14015007_0121), over 65,000 patterns 41.7 s, and the trees that closed needed 572
// patterns (Hard28_BPP14, 6,464 nodes, 2.1 s) and 507 (Belov53NIRUP_12000108_0035, 1,735 nodes,
// 0.6 s). Where more patterns lie within the gap their listing is cut short at gap_pattern_limit
// and the tree over every pattern runs instead. The listing's search, about 10 ns a branch, found
// 200,000 patterns within 3 million branches where they were that many (ANI_402_10000_NR_23);
// its tables are one entry per type and capacity for each set of duals that gets one (the
// material's and the first set's always), 4.6 million for those two on ANI_402_10000_NR_45 (37 MB).
constexpr long long gap_pattern_limit = 5000;
constexpr long long gap_node_limit = 10000000;
constexpr long long gap_table_cells = 8388608;
// The listing's duals besides the root relaxation's: the average of gap_dual_vertices vertices of its
// duals, each solve priced out (no pattern worth more than its cost by priced_out_slack), all but
// the first with each demand raised by up to gap_dual_raise. Patterns listed with 0, 1, 2, 4 and 8
// vertices: Hard28_BPP175 more than 5,000 up to 4, 379 with 8 (its tree of 8,000 nodes, and one of
// 33,625, does not close); ANI_402_10000_NR_23 more than 5,000, then 1,516, 1,433, 1,432, 1,322 and
// ANI_402_10000_NR_45 more than 5,000, then 401, 297, 253, 243 (each tree closes in about 260
// nodes from one vertex on); Hard28_BPP14 572, 572, 551, 538, 505 and Belov53NIRUP_12000108_0035
// 507, 507, 495, 488, 488, both proven throughout. Raises of at most 10^-3 left Hard28_BPP175's
// eight vertices more than 5,000 patterns, 10^-2 379, 10^-1 429, 0.5 4,571. A solve took 0.03 s
// on Hard28_BPP175, 0.5 s on the ANI instances, and left rho within 10^-11 of 1 on all of them.
constexpr int gap_dual_vertices = 8;
constexpr double gap_dual_raise = 1e-2;
constexpr double priced_out_slack = 1e-11;
// With several roll types and costs finer than the cheapest roll's (costs by width), a cheaper plan
// costs at most the largest total whole rolls add up to below the plan in hand, and the patterns
// within that gap are those of a few width units of waste. On bench/run stock's 180 runs, with the
// root relaxation's duals and the material's: 20 runs proven before the tree, 102 with more than
// 1,000,000 such patterns (or more than the branches or cells above to find them), the other 58 a
// median of 64,506 (11 at most 5,000, 25 at most 30,000). Trees of 8,000 nodes over 5,000 to
// 30,000 patterns took 1.0 to 26.5 s and found cheaper plans in 11 of 12 such runs. Over the whole
// benchmark, side by side with the main it started from: at 30,000 patterns (60,000 below), 14 / 14
// proven against 11 / 9 and 18 plans cheaper, none dearer, but a median time ratio of 3.00 / 3.00
// against 2.25 / 2.36; at 20,000 (40,000 below), 13 / 13 proven, 13 cheaper, none dearer, 2.49 /
// 2.57 against 1.98 / 2.22 (unlimited / limited). The root's solve, priced to its end, added a
// median 0.09 s to each run whose listing then failed: the material's duals alone are listed first
// (7 to 23 ms where they fail), and the root is solved only where they leave at most
// fine_material_gap_pattern_limit. On the 25 runs where both duals left at most 30,000 these left as
// many or more (up to 46 times), and more than 1,000,000 on three (Hard28_BPP716, Hard28_BPP742,
// Belov_gau3, where both left 865 to 7,295: BPP742's proof and gau3's cheaper plan are lost).
// The tree's nodes are solved exactly only where the open demand makes at most
// gap_tree_exact_states states: at the tree's 100,000, Scholl1_N1C3W4_B and a user instance with
// three more widths each ran past 60 s in those searches; at 1,000 they took 2.2 s and 0.8 s, and
// the trees that closed closed as before.
constexpr long long fine_gap_pattern_limit = 20000;
constexpr long long gap_tree_exact_states = 1000;
constexpr long long fine_material_gap_pattern_limit = 40000;
// The search for a plan that cuts the demand exactly from the patterns within the gap
// (search/exact_cover.h), run where the tree over them neither closes nor finds a cheaper plan.
// Run before that tree, its nodes, one linear program each of
// about 1 to 5 ms over 250 to 500 patterns, closed the searches of Hard28_BPP175 in 25 nodes, 0.12 s
// (its tree over the same 379 patterns did not close in 8,000 nodes, 3.1 s, nor in 33,625),
// Hard28_BPP14 in 453, 0.85 s (its tree 2,667 nodes, 1.24 s), Belov53NIRUP_12000108_0035 in 263,
// 0.67 s (its tree 491, 0.42 s), ANI_402_10000_NR_45 in 11, 0.03 s (its tree 259, 0.08 s); it
// found the cheaper plans of Hard28_BPP13 and _709 in 0.38 s and 0.05 s where the tree's dives
// took 0.02 s, so it follows the tree (and changes no other run of either benchmark set). A
// node's program may spend cover_iterations_per_size simplex iterations per row and column plus
// cover_iterations_base: the root's, from the slack basis, took the most, 267 to 1,727 where it
// ended (at most 2.1 per row and column); that of ANI_402_10000_NR_23's 1,322 patterns went round
// degenerate vertices past 21,505 iterations, 0.7 s, and the tree over the gap, which follows where
// this search claims nothing, closes it. The columns that let a row miss its demand cost
// cover_artificial_cost times the dearest roll: on those instances every program that needed one
// lay above the target. A node closes where its bound lies above the target by cover_bound_slack of
// the magnitude of the bound's terms, whose sums err by about 10^-11 of it (see reduced_cost_slack).
// Once the dives of one width started from the last step's basis, Hard28_BPP359's cuts (with the
// patterns those dives left) ended at 74.99997 where they had reached 75.00003 and proven it; the
// tree over its 512 patterns within the gap did not close in 8,000 nodes, and this search, which
// claimed nothing at 2,000 nodes, closed at 3,121 (a run of 11 s); hence 5,000.
constexpr long long cover_node_limit = 5000;
constexpr long long cover_iterations_per_size = 3;
constexpr long long cover_iterations_base = 2000;
constexpr double cover_artificial_cost = 1000;
constexpr double cover_bound_slack = 1e-9;
// The climb over the totals whole rolls add up to, from the least cost up (several roll types,
// costs finer than the cheapest roll's): at most climb_total_limit totals, each searched for an
// exact cut over at most climb_pattern_limit patterns, at most climb_node_limit nodes over the
// climb and climb_work_limit nodes times the patterns of their search (a node's program holds every
// one). Measured with bench/run stock ("/b", 60 s a run, two at a time, load 10 to 16): the
// material's duals leave more than 2,000,000 patterns at the least cost itself on 44 of the 56
// Hard28 runs (roll 1000, 160 pieces of demand 1: subsets that waste at most a unit), so the climb
// lists nothing there; where it lists, the first node's program over 3,857 patterns
// (Falkenauer_u120_00) did not end in 405,000 iterations under lp_solve's default pricing and ended
// in one node under Dantzig's with anti-degeneracy. At 20,000 patterns and 2,000 nodes it proved
// Hard28_BPP742 unlimited (666 patterns, 547 nodes) and classic_chvatal_100 limited (6 totals of
// 155 patterns, a node each), 37 / 31 proven against 36 / 31 beside it, and took a run up to 20 s
// longer (Falkenauer_u120_00: 0.23 to 7.7 s, 2,000 nodes over 10,972 patterns); 20,000 nodes
// proved nothing more on five of those runs at up to ten times their time. The work count keeps
// both proofs and took Falkenauer_u120_00 to 1.2 s; at 5,000 patterns the lists of 10,000 to
// 17,000 whose first program ran out of its iterations (Falkenauer_u250_12, _u500_05) are not
// searched: 37 / 31 proven against 36 / 31 beside it, the median run 1.17 times its time on each
// variant. On the limited variant its one proof (classic_chvatal_100) is the tree's beside it, so
// it runs on unlimited stock alone.
constexpr long long climb_node_limit = 2000;
constexpr long long climb_pattern_limit = 5000;
constexpr int climb_total_limit = 100;
constexpr long long climb_work_limit = 1000000;
// The complete packing searches at the totals whole rolls add up to, from the least cost up
// (several roll types, costs finer than the cheapest roll's; search/complete_packing.h): at most
// completion_node_limit rolls tried and completion_work_limit words of tables and fills over them
// all, completion_fill_limit fills listed for a roll (past them the search proves nothing),
// completion_memo_limit open demands remembered in each, the bound by the rolls' capacities over
// open demands up to completion_cover_entries scaled widths, and tries that start again with
// completion_restart_nodes nodes, doubled each time. Measured over the unproven runs of bench/run
// stock ("/b", 60 s a run, two at a time, load 7 to 11): a million nodes take 2 to 7 s on the
// Hard28 runs (about 3,000 words a node) and 22 to 41 s on Scholl3_HARD* (widths near 100,000:
// about 300,000 words a node), which the work count cuts to about what Hard28 spends. The plans
// found were found within 55,000 nodes (Falkenauer_u1000_10 both variants, Scholl1_N1C3W4_B,
// Scholl2_N2W2B2R3 limited); the one proof that needed more, Scholl2_N1W1B1R0 unlimited, refuted
// four totals at 200,000 nodes each and the fifth at 2.2 million (3.15 million in all, 5 s), so it
// stays unproven at a million. With tries from 1,000 nodes Falkenauer_u1000_10 limited lost its
// plan (found at 53,000 in order) and Scholl1_N1C2W2_E limited refuted its first total at 77,000
// nodes where one try had not at a million; from 65,536 both were kept. Over the whole benchmark
// beside the start binary (load 9 to 13) a million nodes and 3·10^9 words gained 6 proofs (4 / 2),
// lost none, 6 plans cheaper, none dearer: Hard28_BPP785 and _900 unlimited found plans at the least
// cost in 7,769 and 4,297 nodes (the bound by the rolls' capacities found them; without it a
// million nodes did not), the others within 55,403; but every run left unproven spent the whole
// budget, the several-width runs' CPU time 1.41 / 1.62 of the start's in all (per run, median,
// 1.28 / 1.38). Every gain lies within the first try's nodes, hence 100,000 nodes and 3·10^8 words.
// At Hard28's least cost the rolls' fills that waste at most a unit number in the thousands and
// the search thrashes 40 to 60 rolls deep, so it refutes no total there; the fills of one roll
// passed 20,000 only on Hard28_BPP195, whose first roll then proves nothing.
constexpr long long completion_node_limit = 100000;
constexpr long long completion_work_limit = 300000000;
constexpr long long completion_fill_limit = 20000;
constexpr long long completion_memo_limit = 200000;
constexpr long long completion_cover_entries = 1LL << 20;
constexpr long long completion_restart_nodes = 65536;

// How far below the gap's edge a pattern's worth may fall and still be taken, relative to it: the
// duals' sums are rounded, and a pattern taken in excess only widens the search. Sums of at most
// 10^5 terms of one sign err by less than 10^5 * 2^-53, about 10^-11, of their size; at 10^-7 the
// gap of a perfect packing (ANI_402_10000_NR_23, 132 rolls) let through more than 300,000 patterns
// of reduced cost below 10^-5, at 10^-10 1,516.
constexpr double reduced_cost_slack = 1e-10;

// {0, 1/2} cuts on the relaxation of the whole demand, where the plan in hand is above its rounded
// bound (one roll width): rounds of separation, each adding at most cuts_per_round cuts over three
// rows (no row in more than cut_row_uses of them) and those of parity_tries sets of rows by
// elimination over GF(2), each violated by at least cut_violation rolls; at most cut_limit cuts in
// all; separation over triples gives up where they number more than cut_triples; a pricing search
// under the cuts' duals branches at most cut_pricing_nodes times; the cut relaxation prices at most
// cut_columns_base plus cut_columns_per_type per type patterns, and its solves spend at most cut_work
// simplex work (iterations times rows and columns). On the shared sets ("/b", 60 s a run) every
// proof by cuts came within 20 rounds; at 60 rounds of up to 40 cuts over triples and 40 sets,
// Hard28_BPP14 went from 60.9986 (175 cuts) to 60.9987 (548) and Belov53NIRUP_12000108_0035 from
// 43.9993 to 43.9994 (592), neither near a proof. A violation of 0.01 found 4 cuts on Hard28_BPP14
// where 0.001 found 175. Hard28_BPP175's last cut solve took 62,600 iterations (13 s) and ended on
// its limit: at a work of 10^7 its cuts take 1.7 s; of the proofs timed the slowest took 0.2 s
// (ANI_201_2500_NR_0).
constexpr int cut_round_limit = 20;
constexpr long long cuts_per_round = 20;
constexpr long long cut_limit = 200;
constexpr int cut_row_uses = 3;
constexpr double cut_violation = 0.001;
constexpr long long cut_triples = 50000000;
constexpr long long cut_pricing_nodes = 1000000;
constexpr long long cut_columns_base = 1000;
constexpr long long cut_columns_per_type = 20;
constexpr long long cut_work = 10000000;
constexpr int parity_tries = 10;
// Where those rounds end without a proof, late rounds go on: at most cut_late_rounds more, with at
// most cut_late_limit cuts in the model at once and parity_late_tries sets a round, each dropping
// first the cuts the relaxation holds with slack. Their patterns stay in the cut model, so the search
// tree after them starts from what it started from without them. There, once the relaxation is past
// the plan less a unit, pricing goes on down to a worth of 1 plus close_pricing_slack per roll's
// cost. Measured over the 24 instances where the cuts run ("/b", cut rounds alone): Hard28_BPP359
// goes from 74.99881 to 75.00003, proven at round 66 with 57 cuts (0.9 s); with 100 tries a round
// and no cut dropped it stayed at 75.000000 with 365 cuts, one solve spending the rest of cut_work;
// with 30 tries from the first round, 100 rounds and up to 3,000 cuts kept, at round 48 with 696. The runs
// the cuts do not prove spend 0.5 to 2.3 s on every round (Hard28_BPP709 on cut_work); Hard28_BPP14
// ends at 60.99871 and Belov53NIRUP_12000108_0035 at 43.99942, and 400 late rounds give 60.99872
// and 43.99942: flat. After a 72-round run on Hard28_BPP14, no four- or five-row cut was violated
// (checked exhaustively). ANI_201_2500_NR_0 under 100 tries a round without the closer pricing:
// relaxation 65.000008, bound 65.000000 (its pricing stopped within 10^-6 of a worth of 1, that is
// 65·10^-6 rolls), not proven; with it proven at round 1.
constexpr int cut_late_rounds = 80;
constexpr long long cut_late_limit = 1000;
constexpr int parity_late_tries = 30;
constexpr double close_pricing_slack = 1e-12;

// Undone dive steps in each dive (raised from 100 to 300 in the change that brought the first-fit
// incumbent; no figure recorded).
constexpr int backtrack_limit = 300;
// Where the cost unit is finer than the cheapest roll's cost (several roll widths, costs by width),
// the two dives undo nothing and a third, one roll at a time, undoes at most this many steps that
// lift its residual above the bound. On bench/run stock (90 instances with two or three more widths,
// unlimited and limited; nearly every proof there is a plan at the bound), each run once on a
// loaded machine: without it 4 and 5 plans proven; with 100 undone steps 12 and 7, but its dives
// solved every step and the median run took 9 and 11 times its single-width run; with 30, and
// steps that keep the last solution where it stays optimal, 11 and 7 at about 3 times; with every
// step's solve from the last basis (slacks standing in for the columns its model lacks), 10 and 6
// at 2.3 and 2.8 times.
constexpr int fine_backtrack_limit = 30;
// With several roll widths the one-roll dive fixes one roll a step for at most this many steps, then
// whole parts: with demands of 10^8 one roll a step ran without end (a fuzzed run of roll 65 with
// "/1 /b /r:83").
constexpr long long one_roll_step_limit = 1000;

// Where the bound is at most short_plan_rolls, the whole-parts dive gets whole_parts_percent of the
// dives' work and the one-roll dive the rest: on near-perfect packings (the Hard28 set) fixing every
// whole part at once commits to rolls no packing of the rest completes. With this split (then 30% for
// the whole-parts dive) and residual problems that keep a column for every type, the search went
// from 82 to 89 of the 90 small instances at the optimum; the share was lowered to 10% with the fix
// of the excluded single-type pattern (no figure recorded for that step).
constexpr double short_plan_rolls = 200;
constexpr long long whole_parts_percent = 10;

// Patterns one residual solve may price, beside one per residual_types_per_column item types: enough for a residual of
// a few types to converge, few enough that hundreds of types do not re-run the whole column
// generation in every dive step.
constexpr int residual_columns_base = 20;
constexpr int residual_types_per_column = 10;

// The exact search where the dives end above the bound: the states its dynamic program over the open
// demand and the stock left may hold (8 bytes each), and the patterns it may try. The example's coil
// with a second width takes 0.5 million states.
constexpr long long exact_states = 2000000;
constexpr long long exact_nodes = 50000000;
// The search recurses once per roll of a plan: past this many rolls deep it gives up, as past its
// nodes, before the stack does (one type of 10^-9 with a kerf of 1 and a demand of 1,114,170 on
// rolls of 58 and 77, about 19,000 rolls deep, overflowed 8 MiB of stack, found by fuzzing).
constexpr int exact_depth = 2000;

// Branches of the enumeration of maximal patterns: demands of 1 make as many as subsets of the types
// (34 types of widths 60..93, demand 1 each, on a roll of 100 took 190 s with "/b /t:2 /r:3000:33.5"
// before the enumeration had a bound; no measurement of this figure itself recorded).
constexpr long long maximal_pattern_nodes = 1000000;

// ---- Several roll widths ("/r:") ----

// Columns the shortage check's column generation may add. No measurement recorded.
constexpr int shortage_column_limit = 1000;

// ---- Fewer set-ups ("/s") ----

// The merge heuristic's work, in pattern entries visited, and the maximal patterns of what three
// patterns leave that a three-into-two merge tries as its first (no measurement recorded).
constexpr long long setup_merge_work = 10000000;
constexpr std::size_t setup_triple_firsts = 200;
// Every maximal pattern joins the exact model's pool where a roll type has at most this many (the
// model runs only then: over the priced patterns alone it found next to nothing the merges had not,
// at ten times their time).
constexpr long long setup_enumeration_limit = 2000;
// The exact model's branch and bound: nodes times the model's rows and columns (what a node costs),
// at least a number of nodes, and simplex iterations over all of them. On the paper-mill example
// (216 patterns, 650 rows and columns) 10,000 nodes and 540,000 iterations reach 10 patterns from
// the search's 13.
constexpr long long setup_exact_work = 3300000;
constexpr long long setup_exact_min_nodes = 500;
constexpr long long setup_exact_iterations = 1000000;

// The sequential heuristic (built from scratch at the plan's rolls, and the recut of a group). Its
// work over all its tries, in knapsack and search nodes; the nodes of each knapsack (the widest
// pattern the pieces a frequency allows, searched until it fills the roll); and the depth-first
// search that packs the open pieces: every step is checked by it within sequential_check_nodes, once
// the open pieces number at most sequential_check_states states (the product of open demands plus
// one) within sequential_tail_nodes, and that many again where no step is left. Over the 90 shared
// instances: the exact search in place of the depth-first one cost nine tenths of the group merges'
// time (Falkenauer_u1000_00: 9.2 s for the groups, 1.1 s with the search); checks of 100,000 nodes
// in place of 20,000 changed no set-up count on eight Hard28, Falkenauer, Waescher and Belov
// instances; the tail's 20,000 in place of 200,000 no time.
constexpr long long sequential_work = 20000000;
constexpr long long sequential_knapsack_nodes = 20000;
constexpr long long sequential_check_states = 200000;
constexpr long long sequential_tail_nodes = 200000;
constexpr long long sequential_check_nodes = 20000;
// The tries of the sequential heuristic from scratch: the share of each open roll's part of the
// spare width its patterns may trim, one try each while the set-ups are above their lower bound; a
// group gets the first only (with three tries per group GI_csBA125_1 ended at 104 set-ups, with one
// its groups reached 101, in 0.69 s where three took 1.0 s; Falkenauer_u1000_00 69 and 68).
constexpr double sequential_aspirations[] = {1.0, 0.5, 0.0};
constexpr double group_aspirations[] = {1.0};
// Group merges: groups of four up to setup_group_size patterns, each recut with setup_group_work of
// the sequential heuristic's work, all of them within setup_group_total_work. Groups of up to 12
// (150,000,000 in all) in place of 8 (50,000,000): Falkenauer_u1000_00 67 -> 57 set-ups,
// GI_csAA125_1 103 -> 98, Falkenauer_u250_07 57 -> 54 (user time 1.7 -> 5.9 s on the first, no change on
// Hard28, Falkenauer t and Scholl1_N3C3W4_C, whose groups rarely form: a group grows by patterns
// that share a piece type with it).
constexpr long long setup_group_size = 12;
constexpr long long setup_group_work = 2000000;
constexpr long long setup_group_total_work = 150000000;

// ---- The random fill ("/p") ----

// The random fill packs, tightens and merges every piece five times over, and where its rolls are
// nearly all different its improvement still pairs every emptier roll with most others: on pieces
// of as many widths, 30-50% of the roll, it took 6-8 s at this many pieces and 15 s at 12,000. The
// run refuses more.
constexpr long long random_fill_piece_limit = 10000;

// With several roll types, a "/b" run first plans so many of them alone (the file's roll first, then
// the next that hold every item and have the stock), each within the run's own budgets. On
// bench/run stock one, the file's roll, cost as much as the run of that width alone (156 s over
// the 90 instances against 155 s), and found its plan on every one; lower budgets for it saved
// nothing (the dives at a tenth of their work took 149 s and were dearer on 26 of 90, the search
// without its tree, cuts and gap listing took 170 s and was dearer on 4).
constexpr int types_planned_alone = 1;
