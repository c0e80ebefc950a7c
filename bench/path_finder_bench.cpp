// The walkers' grid path-finder beside Boost Graph's A* on the same 8-connected grid, doing the
// same work: entering a cell costs its cost-table value (diagonal steps 1.414 times that),
// blocked cells have no edges, both heuristics are the octile distance times the cheapest cost
// (7), and both searches stop after the same number of expansions, the path-finder's limit.
// Boost's search has no turn penalties. Each side reports the cells it expanded, so a ratio of
// times can be read beside a ratio of work. Short walks on large grids are timed by themselves:
// a walk of a few cells should cost the same on any grid.
#include "app/actors/path_finder.h"
#include "bench/ratio_reporter.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include <cmath>
#include <cstdint>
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

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                    boost::property<boost::edge_weight_t, float>>;
using Vertex = boost::graph_traits<Graph>::vertex_descriptor;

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
                if (nx < 0 || ny < 0 || nx >= grid.side || ny >= grid.side) {
                    continue;
                }
                const std::uint8_t v = grid.cells[static_cast<std::size_t>(ny * grid.side + nx)];
                if (v == 255) {
                    continue;
                }
                const float cost =
                    static_cast<float>(PathFinder::CellCost(v)) * (d % 2 == 1 ? 1.414f : 1.0f);
                boost::add_edge(static_cast<Vertex>(y * grid.side + x),
                                static_cast<Vertex>(ny * grid.side + nx), cost, graph);
            }
        }
    }
    return graph;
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

class Octile : public boost::astar_heuristic<Graph, float> {
public:
    Octile(int side, Vertex goal) : mSide(side), mGoal(goal) {}
    float operator()(Vertex v) const {
        const int dx = std::abs(static_cast<int>(v) % mSide - static_cast<int>(mGoal) % mSide);
        const int dy = std::abs(static_cast<int>(v) / mSide - static_cast<int>(mGoal) / mSide);
        return (static_cast<float>(std::abs(dx - dy)) +
                static_cast<float>(std::min(dx, dy)) * 1.414f) *
               7.0f;
    }

private:
    int mSide;
    Vertex mGoal;
};

void Ours(benchmark::State& state, Layout layout) {
    const Grid grid = MakeGrid(static_cast<int>(state.range(0)), layout);
    std::vector<PathCell> route;
    const PathCell goal{grid.side - 2, grid.side - 2};
    PathFinder finder;
    int expansions = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(finder.FindPath(grid.cells.data(), {1, 1}, goal, grid.side,
                                                 grid.side, 2147483648.0f, 2147483648.0f, 0, route,
                                                 &expansions));
    }
    state.counters["expansions"] = expansions;
}

void Peer(benchmark::State& state, Layout layout) {
    const Grid grid = MakeGrid(static_cast<int>(state.range(0)), layout);
    const Graph graph = MakeGraph(grid);
    const Vertex start = static_cast<Vertex>(grid.side + 1);
    const Vertex goal = static_cast<Vertex>((grid.side - 2) * grid.side + grid.side - 2);
    std::vector<Vertex> predecessors(boost::num_vertices(graph));
    std::vector<float> distances(boost::num_vertices(graph));
    int expansions = 0;
    for (auto _ : state) {
        expansions = 0;
        try {
            boost::astar_search(graph, start, Octile(grid.side, goal),
                                boost::visitor(GoalVisitor(goal, expansions))
                                    .predecessor_map(predecessors.data())
                                    .distance_map(distances.data()));
        } catch (const SearchEnded&) {
        }
        benchmark::DoNotOptimize(predecessors.data());
    }
    state.counters["expansions"] = expansions;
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
