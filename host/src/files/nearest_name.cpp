// "Did you mean": the valid name nearest to a mistyped one, by edit distance.
#include <algorithm>
#include <cctype>
#include <vector>

#include "host_error.h"

namespace host
{
namespace
{
bool SameLetter(char a, char b)
{
  return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
}

// Insertions, deletions, substitutions and swaps of neighbours, each counting one; case costs nothing, so "LIGHT"
// finds "light".
size_t EditDistance(const std::string& a, const std::string& b)
{
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
  for (size_t i = 0; i <= a.size(); ++i)
    d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j)
    d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j)
    {
      size_t cost = SameLetter(a[i - 1], b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && SameLetter(a[i - 1], b[j - 2]) && SameLetter(a[i - 2], b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}
} // namespace

std::string NearestName(const std::string& name, const std::vector<std::string>& names)
{
  // Up to half the typed name may be wrong (at least two edits), so "rn" finds "run" and "childs" "children",
  // while a word unlike every name gets no guess.
  const size_t allowed = std::max<size_t>(2, (name.size() + 1) / 2);
  std::string best;
  size_t bestDistance = allowed + 1;
  for (const std::string& candidate : names)
  {
    size_t distance = EditDistance(name, candidate);
    if (distance < bestDistance && distance < std::max(name.size(), candidate.size()))
    {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

std::string DidYouMean(const std::string& name, const std::vector<std::string>& names)
{
  std::string nearest = NearestName(name, names);
  return nearest.empty() ? "" : " (did you mean \"" + nearest + "\"?)";
}
} // namespace host
