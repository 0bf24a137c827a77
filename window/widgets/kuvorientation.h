#pragma once
// Orientation of range controls, splitters and bars.

namespace KUV {
enum Orientation { Horizontal = 1, Vertical = 2 };
}
