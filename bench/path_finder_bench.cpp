// The walkers' grid path-finder beside Boost Graph's A* on the same 8-connected grid, doing the
// same search: entering a cell costs the path-finder's own step cost (its cost-table value
// times the turn from the step before, so a diagonal step costs what a straight one does and
// turning costs more; turning back is not a step), blocked cells have no edges, a cell once
// expanded is not opened again, both take the path-finder's heuristic, and both stop after the
// same number of expansions, the path-finder's limit. Each side reports the cells it expanded
// and the cost of the route it found, so a ratio of times can be read beside a ratio of work.
// Short walks on large grids are timed by themselves: a walk of a few cells should cost the
// same on any grid.
#include "app/actors/path_finder.h"
#include "bench/ratio_reporter.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

enum Layout { kOpen, kMaze, kUnreachable };

struct Grid {
    int side = 0;
    std::vector<std::uint8_t> cells;
};

Grid MakeGrid(int side, Layout layout) {
    Grid grid{side, std::vector<std::uint8_t>(static_cast<std::size_t>(side * side), 0)};
    unsigned seed = 2024;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            seed = seed * 1103515245u + 12345u;
            const unsigned r = (seed >> 16) % 100;
            std::uint8_t& cell = grid.cells[static_cast<std::size_t>(y * side + x)];
            if (layout == kMaze && r < 25) {
                cell = 255;
            } else if (r < 10) {
                cell = static_cast<std::uint8_t>(1 + r % 5);
            }
        }
    }
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            grid.cells[static_cast<std::size_t>(y * side + x)] = 0;
            grid.cells[static_cast<std::size_t>((side - 1 - y) * side + side - 1 - x)] = 0;
        }
    }
    if (layout == kUnreachable) {
        const int g = side - 2;
        for (int d = -1; d <= 1; ++d) {
            for (int e = -1; e <= 1; ++e) {
                if (d != 0 || e != 0) {
                    grid.cells[static_cast<std::size_t>((g + d) * side + g + e)] = 255;
                }
            }
        }
    }
    return grid;
}

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS>;
using Vertex = boost::graph_traits<Graph>::vertex_descriptor;
using Edge = boost::graph_traits<Graph>::edge_descriptor;

Graph MakeGraph(const Grid& grid) {
    Graph graph(static_cast<std::size_t>(grid.side * grid.side));
    for (int y = 0; y < grid.side; ++y) {
        for (int x = 0; x < grid.side; ++x) {
            if (grid.cells[static_cast<std::size_t>(y * grid.side + x)] == 255) {
                continue;
            }
            for (int d = 0; d < 8; ++d) {
                const PathCell s = PathFinder::Step(d);
                const int nx = x + s.x;
                const int ny = y + s.y;
                if (nx < 0 || ny < 0 || nx >= grid.side || ny >= grid.side ||
                    grid.cells[static_cast<std::size_t>(ny * grid.side + nx)] == 255) {
                    continue;
                }
                boost::add_edge(static_cast<Vertex>(y * grid.side + x),
                                static_cast<Vertex>(ny * grid.side + nx), graph);
            }
        }
    }
    return graph;
}

constexpr int kInfinite = std::numeric_limits<int>::max();

PathCell CellOf(Vertex v, int side) {
    return {static_cast<int>(v) % side, static_cast<int>(v) / side};
}

// The path-finder's step costs as Boost's weight map: a step's cost follows the turn from the
// way its cell was entered (the predecessor the search holds for it when it is expanded, as
// the path-finder holds a direction), and a step back or into an expanded cell is never taken.
struct TurnWeights {
    const Graph* graph;
    const Grid* grid;
    const Vertex* predecessors;
    const boost::default_color_type* colours;
};

} // namespace

namespace boost {
template <> struct property_traits<TurnWeights> {
    using key_type = Edge;
    using value_type = int;
    using reference = int;
    using category = readable_property_map_tag;
};
} // namespace boost

namespace {

int get(const TurnWeights& w, const Edge& e) {
    const Vertex from = boost::source(e, *w.graph);
    const Vertex to = boost::target(e, *w.graph);
    if (w.colours[to] == boost::black_color) {
        return kInfinite;
    }
    const int side = w.grid->side;
    const int out = PathFinder::StepDirection(CellOf(from, side), CellOf(to, side));
    int turn = 0;
    if (w.predecessors[from] != from) {
        const int in =
            PathFinder::StepDirection(CellOf(w.predecessors[from], side), CellOf(from, side));
        turn = (out - in + 12) % 8 - 4;
        if (turn == -4) {
            return kInfinite;
        }
    }
    return PathFinder::StepCost(w.grid->cells[to], turn);
}

struct SearchEnded {};

// Ends the search on reaching the goal or on reaching the path-finder's expansion limit,
// counting the cells expanded as the path-finder counts them.
class GoalVisitor : public boost::default_astar_visitor {
public:
    GoalVisitor(Vertex goal, int& expansions) : mGoal(goal), mExpansions(&expansions) {}
    void examine_vertex(Vertex v, const Graph&) const {
        if (v == mGoal || *mExpansions == PathFinder::kMaxExpansions) {
            throw SearchEnded();
        }
        ++*mExpansions;
    }

private:
    Vertex mGoal;
    int* mExpansions;
};

// The path-finder's estimate: the octile distance with diagonals at 1.414, times the
// cheapest step.
class Octile : public boost::astar_heuristic<Graph, int> {
public:
    Octile(int side, Vertex goal) : mSide(side), mGoal(goal) {}
    int operator()(Vertex v) const {
        const int dx = std::abs(static_cast<int>(v) % mSide - static_cast<int>(mGoal) % mSide);
        const int dy = std::abs(static_cast<int>(v) / mSide - static_cast<int>(mGoal) / mSide);
        return (std::abs(dx - dy) +
                static_cast<int>(static_cast<float>(std::min(dx, dy)) * 1.414f + 0.5f)) *
               7;
    }

private:
    int mSide;
    Vertex mGoal;
};

// The cost of a route as the path-finder charges it, from a start without a heading.
int RouteCost(const Grid& grid, const std::vector<PathCell>& route) {
    int cost = 0;
    int in = -1;
    for (std::size_t i = 1; i < route.size(); ++i) {
        const int out = PathFinder::StepDirection(route[i - 1], route[i]);
        const int turn = in < 0 ? 0 : (out - in + 12) % 8 - 4;
        cost += PathFinder::StepCost(
            grid.cells[static_cast<std::size_t>(route[i].y * grid.side + route[i].x)], turn);
        in = out;
    }
    return cost;
}

void Ours(benchmark::State& state, Layout layout) {
    const Grid grid = MakeGrid(static_cast<int>(state.range(0)), layout);
    std::vector<PathCell> route;
    const PathCell goal{grid.side - 2, grid.side - 2};
    PathFinder finder;
    int expansions = 0;
    int bits = 0;
    for (auto _ : state) {
        bits = finder.FindPath(grid.cells.data(), {1, 1}, goal, grid.side, grid.side, 2147483648.0f,
                               2147483648.0f, 0, route, &expansions);
        benchmark::DoNotOptimize(bits);
    }
    state.counters["expansions"] = expansions;
    if ((bits & (PathFinder::kFound | PathFinder::kNearestOnly)) == PathFinder::kFound) {
        state.counters["route cost"] = RouteCost(grid, route);
    }
}

void Peer(benchmark::State& state, Layout layout) {
    const Grid grid = MakeGrid(static_cast<int>(state.range(0)), layout);
    const Graph graph = MakeGraph(grid);
    const Vertex start = static_cast<Vertex>(grid.side + 1);
    const Vertex goal = static_cast<Vertex>((grid.side - 2) * grid.side + grid.side - 2);
    std::vector<Vertex> predecessors(boost::num_vertices(graph));
    std::vector<int> distances(boost::num_vertices(graph));
    std::vector<boost::default_color_type> colours(boost::num_vertices(graph));
    const TurnWeights weights{&graph, &grid, predecessors.data(), colours.data()};
    int expansions = 0;
    for (auto _ : state) {
        expansions = 0;
        try {
            boost::astar_search(graph, start, Octile(grid.side, goal),
                                boost::visitor(GoalVisitor(goal, expansions))
                                    .predecessor_map(predecessors.data())
                                    .distance_map(distances.data())
                                    .weight_map(weights)
                                    .color_map(colours.data()));
        } catch (const SearchEnded&) {
        }
        benchmark::DoNotOptimize(predecessors.data());
    }
    state.counters["expansions"] = expansions;
    if (distances[goal] != kInfinite) {
        state.counters["route cost"] = distances[goal];
    }
}

// A walk of ten cells across the middle of an open grid, by a finder kept between walks as a
// scene keeps its own: the time should not follow the grid's size.
void ShortWalk(benchmark::State& state) {
    const Grid grid = MakeGrid(static_cast<int>(state.range(0)), kOpen);
    const PathCell start{grid.side / 2, grid.side / 2};
    const PathCell goal{start.x + 10, start.y + 4};
    PathFinder finder;
    std::vector<PathCell> route;
    int expansions = 0;
    // The finder's records are made at its first search, as a scene's are at its first plan.
    finder.FindPath(grid.cells.data(), start, goal, grid.side, grid.side, 2147483648.0f,
                    2147483648.0f, 0, route);
    for (auto _ : state) {
        benchmark::DoNotOptimize(finder.FindPath(grid.cells.data(), start, goal, grid.side,
                                                 grid.side, 2147483648.0f, 2147483648.0f, 0, route,
                                                 &expansions));
    }
    state.counters["expansions"] = expansions;
    state.counters["cells"] = static_cast<double>(route.size());
}
BENCHMARK(ShortWalk)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(Ours, open, kOpen)->Apply(Sizes);
BENCHMARK_CAPTURE(Peer, open, kOpen)->Apply(Sizes);
BENCHMARK_CAPTURE(Ours, maze, kMaze)->Apply(Sizes);
BENCHMARK_CAPTURE(Peer, maze, kMaze)->Apply(Sizes);
BENCHMARK_CAPTURE(Ours, unreachable, kUnreachable)->Apply(Sizes);
BENCHMARK_CAPTURE(Peer, unreachable, kUnreachable)->Apply(Sizes);

} // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const char* layout : {"open", "maze", "unreachable"}) {
        for (const char* side : {"128", "256", "512"}) {
            pairs.emplace_back(std::string("Ours/") + layout + "/" + side,
                               std::string("Peer/") + layout + "/" + side);
        }
    }
    return RunWithRatios(argc, argv, pairs);
}
