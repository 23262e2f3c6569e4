#include "platform/wayland/output_layout.h"

#include <algorithm>
#include <cmath>

namespace quorvane::platform::wayland {
namespace {

bool quarterTurned(const OutputGeometry& o) { return (o.transform & 1) != 0; }

// Sizes and positions no real output has are left out rather than computed with (the
// compositor's numbers are outside input to this program).
constexpr int kLargestSide = 1 << 16;
constexpr int kFarthest = 1 << 24;

bool usable(const OutputGeometry& o) {
    const auto side = [](int v) { return v > 0 && v <= kLargestSide; };
    const auto place = [](int v) { return v >= -kFarthest && v <= kFarthest; };
    return side(o.modeWidth) && side(o.modeHeight) && side(o.logicalWidth) && side(o.logicalHeight) &&
           place(o.logicalX) && place(o.logicalY) && o.transform >= 0 && o.transform <= 7;
}

/// One axis: logical intervals with the scale of the output over each.
struct Span {
    int from, to;  // logical, to exclusive
    double scale;
};

/// Physical coordinate of logical coordinate `x`: the integral from 0 to x of the largest scale
/// of any span covering each point (1 where none does).
double stretched(const std::vector<Span>& spans, int x) {
    // Edges of the spans split the axis into pieces of constant slope.
    std::vector<int> edges{0, x};
    for (const Span& s : spans) {
        edges.push_back(s.from);
        edges.push_back(s.to);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    const int lo = std::min(0, x), hi = std::max(0, x);
    double sum = 0;
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        const int a = edges[i], b = edges[i + 1];
        if (a < lo || b > hi) continue;
        double slope = 0;
        for (const Span& s : spans)
            if (s.from <= a && b <= s.to) slope = std::max(slope, s.scale);
        sum += (slope > 0 ? slope : 1.0) * (b - a);
    }
    return x >= 0 ? sum : -sum;
}

}  // namespace

int physicalWidth(const OutputGeometry& o) { return quarterTurned(o) ? o.modeHeight : o.modeWidth; }
int physicalHeight(const OutputGeometry& o) { return quarterTurned(o) ? o.modeWidth : o.modeHeight; }

std::vector<ScreenRect> physicalLayout(const std::vector<OutputGeometry>& outputs) {
    std::vector<Span> xs, ys;
    for (const OutputGeometry& o : outputs) {
        if (!usable(o)) continue;
        xs.push_back({o.logicalX, o.logicalX + o.logicalWidth, double(physicalWidth(o)) / o.logicalWidth});
        ys.push_back({o.logicalY, o.logicalY + o.logicalHeight, double(physicalHeight(o)) / o.logicalHeight});
    }
    std::vector<ScreenRect> out;
    out.reserve(outputs.size());
    for (const OutputGeometry& o : outputs) {
        if (!usable(o)) {
            out.push_back({});
            continue;
        }
        const int left = static_cast<int>(std::lround(stretched(xs, o.logicalX)));
        const int top = static_cast<int>(std::lround(stretched(ys, o.logicalY)));
        out.push_back({left, top, left + physicalWidth(o), top + physicalHeight(o)});
    }
    return out;
}

}  // namespace quorvane::platform::wayland
