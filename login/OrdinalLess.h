#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

// Orders wide text code unit by code unit, as the plain comparison does,
// only faster on long equal beginnings: the links of one site share their
// first fifty or so code units, which the plain comparison walks one at a
// time at every step down an ordered map.
struct OrdinalLess {
  bool operator()(std::u16string_view left, std::u16string_view right) const noexcept {
    const std::size_t common = std::min(left.size(), right.size());
    std::size_t i = 0;
    // Four code units at a time while they are equal: equality does not
    // depend on byte order, so the bytes can be compared as they lie.
    while (i + 4 <= common && std::memcmp(left.data() + i, right.data() + i, 8) == 0) i += 4;
    for (; i < common; ++i) {
      if (left[i] != right[i]) return left[i] < right[i];
    }
    return left.size() < right.size();
  }
};
