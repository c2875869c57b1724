// The nearest of a few names to a misspelt one, for "did you mean": the
// programs' host options and mkland's options both guess with it. Below
// every other layer, it includes nothing of the tree.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace common {

// How many single-letter edits turn `a` into `b`, letter case aside.
inline std::size_t EditDistance(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t change = diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1);
      row[j] = std::min({change, row[j - 1] + 1, above + 1});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Of `names`, the one fewest edits from `name` (the later of equals), when
// it is at most a third of `name`'s length and one more away: further is
// no guess, and "" is returned.
inline std::string_view NearestName(std::string_view name,
                                    std::span<const std::string_view> names) {
  std::string_view nearest;
  std::size_t best = name.size() / 3 + 1;
  for (const std::string_view candidate : names) {
    // At least as many edits as the lengths differ by: a name of megabytes
    // is not compared letter by letter.
    const std::size_t apart = name.size() > candidate.size() ? name.size() - candidate.size()
                                                             : candidate.size() - name.size();
    if (apart > best) continue;
    const std::size_t distance = EditDistance(name, candidate);
    if (distance <= best) {
      best = distance;
      nearest = candidate;
    }
  }
  return nearest;
}

}  // namespace common
