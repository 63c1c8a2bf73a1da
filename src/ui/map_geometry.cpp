// SPDX-License-Identifier: MIT
#include "ui/map_geometry.h"

#include <algorithm>

#include "ui/status_severity.h"

namespace vorlan {

// Divides a horizontal pixel span among files, finds the file under a point and picks the file for
// each column when maplets are too thin for raised blocks. The edges from mapletEdges feed
// drawsFlatColumns and flatColumnFiles, while hitTestMap works from the rectangle and the count
// alone. No function here keeps state between calls.
std::vector<int> mapletEdges(int left, int right, std::size_t count) {
    std::vector<int> edges;
    if (count == 0) return edges;
    edges.reserve(count + 1);
    const float step = static_cast<float>(right - left) / static_cast<float>(count);
    float x = static_cast<float>(left);
    edges.push_back(static_cast<int>(x));
    // Truncating the running sum spreads the spare pixels: 4 files over [0, 10) step by 2.5 and
    // give edges 0, 2, 5, 7, 10.
    for (std::size_t i = 0; i < count; ++i) {
        x += step;
        edges.push_back(static_cast<int>(x));
    }
    return edges;
}

std::optional<std::size_t> hitTestMap(const QRect& map, std::size_t count, const QPoint& point) {
    if (count == 0 || !map.contains(point)) return std::nullopt;
    const double width = static_cast<double>(map.width()) / static_cast<double>(count);
    // With 4 files on 10 pixels, offset 7 gives 7 / 2.5 = 2.8, so file 2, though mapletEdges
    // starts file 3 there.
    auto index = static_cast<std::size_t>(static_cast<double>(point.x() - map.left()) / width);
    if (index >= count) index = count - 1;
    return index;
}

bool drawsFlatColumns(const std::vector<int>& edges) {
    for (std::size_t i = 1; i < edges.size(); ++i) {
        if (edges[i] - edges[i - 1] < kLeastBevelledMapletWidth) return true;
    }
    return false;
}

std::vector<int> flatColumnFiles(const std::vector<int>& edges, int width,
                                 const std::vector<FileStatus>& statuses) {
    if (width <= 0) return {};
    const auto columns = static_cast<std::size_t>(width);
    std::vector<int> covering(columns, -1);
    const auto severity = [&statuses](int file) {
        return file < 0 ? -1 : statusSeverity(statuses[static_cast<std::size_t>(file)]);
    };
    for (std::size_t i = 0; i + 1 < edges.size() && i < statuses.size(); ++i) {
        const int from = std::clamp(edges[i], 0, width - 1);
        // An empty maplet still gets one column; from is at most width - 1, so the range stays
        // inside covering.
        const int to = std::max(from + 1, std::min(edges[i + 1], width));
        const int file = static_cast<int>(i);
        for (int column = from; column < to; ++column) {
            int& shown = covering[static_cast<std::size_t>(column)];
            // The strict comparison leaves a column with the earlier file when severities tie.
            if (severity(file) > severity(shown)) shown = file;
        }
    }
    // Nearer damage wins over farther damage of the same status, the left
    // side over the right at equal distance.
    std::vector<int> result = covering;
    // Reads come from covering and writes go to result, so damage does not spread in a chain: a
    // file covering only column 10 reaches columns 7 to 13 at most.
    for (int column = 0; column < width; ++column) {
        int& shown = result[static_cast<std::size_t>(column)];
        for (int distance = 1; distance <= kDamageReach; ++distance) {
            for (const int neighbour : {column - distance, column + distance}) {
                if (neighbour < 0 || neighbour >= width) continue;
                const int file = covering[static_cast<std::size_t>(neighbour)];
                if (file < 0 || !isDamaged(statuses[static_cast<std::size_t>(file)])) continue;
                if (severity(file) > severity(shown)) shown = file;
            }
        }
    }
    return result;
}

} // namespace vorlan
