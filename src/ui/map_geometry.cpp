// SPDX-License-Identifier: MIT
#include "ui/map_geometry.h"

namespace vorlan {

std::vector<int> mapletEdges(int left, int right, std::size_t count) {
    std::vector<int> edges;
    if (count == 0) return edges;
    edges.reserve(count + 1);
    const float step = static_cast<float>(right - left) / static_cast<float>(count);
    float x = static_cast<float>(left);
    edges.push_back(static_cast<int>(x));
    for (std::size_t i = 0; i < count; ++i) {
        x += step;
        edges.push_back(static_cast<int>(x));
    }
    return edges;
}

std::optional<std::size_t> hitTestMap(const QRect& map, std::size_t count, const QPoint& point) {
    if (count == 0 || !map.contains(point)) return std::nullopt;
    const double width = static_cast<double>(map.width()) / static_cast<double>(count);
    auto index = static_cast<std::size_t>(static_cast<double>(point.x() - map.left()) / width);
    if (index >= count) index = count - 1;
    return index;
}

} // namespace vorlan
