// The numeric matrices the image code exchanges with the rest of the library:
// rows of numbers indexed [y][x].
#pragma once

#include <cstdint>
#include <vector>

using TIntegerMatrix = std::vector<std::vector<int32_t>>;
using TByteMatrix = std::vector<std::vector<uint8_t>>;
using TSingleMatrix = std::vector<std::vector<float>>;
using TDoubleMatrix = std::vector<std::vector<double>>;
