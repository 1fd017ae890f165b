#include "app/refusal_names.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

namespace {

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a file name may start and end in a detail: at its ends, after a
// blank, a bracket or a quote, and before a blank, a comma, a colon, a
// semicolon, a bracket, a quote or a full stop that ends the sentence.
bool StartsAlone(const std::string& text, size_t at) {
  return at == 0 || std::strchr(" (\"'", text[at - 1]) != nullptr;
}
bool EndsAlone(const std::string& text, size_t end) {
  if (end == text.size()) return true;
  if (std::strchr(" ,:;)\"'", text[end]) != nullptr) return true;
  return text[end] == '.' && (end + 1 == text.size() || text[end + 1] == ' ');
}

struct Mention {
  size_t at;
  std::string name;
};

// The first two mentions of listed names in detail, in order of position.
std::vector<Mention> FirstTwoMentions(const std::string& detail, const std::vector<ListedInput>& inputs) {
  std::vector<Mention> mentions;
  for (const ListedInput& input : inputs) {
    const std::string name = NameOf(input.path);
    if (name.empty()) continue;
    for (size_t at = detail.find(name); at != std::string::npos; at = detail.find(name, at + 1)) {
      if (!StartsAlone(detail, at) || !EndsAlone(detail, at + name.size())) continue;
      const bool seen = std::any_of(mentions.begin(), mentions.end(), [&](const Mention& m) { return m.at == at; });
      if (!seen) mentions.push_back({at, name});
    }
  }
  std::sort(mentions.begin(), mentions.end(), [](const Mention& a, const Mention& b) {
    // A longer name found at the same place wins (it was not cut short).
    return a.at != b.at ? a.at < b.at : a.name.size() > b.name.size();
  });
  // Mentions inside an earlier, longer mention are no mentions.
  std::vector<Mention> kept;
  for (const Mention& m : mentions) {
    if (!kept.empty() && m.at < kept.back().at + kept.back().name.size()) continue;
    kept.push_back(m);
    if (kept.size() == 2) break;
  }
  return kept;
}

std::vector<int> WithName(const std::vector<ListedInput>& inputs, const std::string& name) {
  std::vector<int> indices;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (NameOf(inputs[i].path) == name) indices.push_back(static_cast<int>(i));
  }
  return indices;
}

bool Contains(const std::string& text, const std::string& part) {
  return !part.empty() && text.find(part) != std::string::npos;
}

// True when b is a's successor in time order (first observation, then last,
// then list order), both times known.
bool FollowsInTime(const std::vector<ListedInput>& inputs, int a, int b) {
  const auto key = [&](int i) { return std::make_tuple(inputs[i].firstText, inputs[i].lastText, i); };
  if (inputs[a].firstText.empty() || inputs[b].firstText.empty() || !(key(a) < key(b))) return false;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const int k = static_cast<int>(i);
    if (inputs[i].firstText.empty() || k == a || k == b) continue;
    if (key(a) < key(k) && key(k) < key(b)) return false;
  }
  return true;
}

bool SharesItsName(const std::vector<ListedInput>& inputs, int index) {
  return WithName(inputs, NameOf(inputs[index].path)).size() > 1;
}

}  // namespace

RefusedPair FindRefusedPair(const std::string& detail, const std::vector<ListedInput>& inputs) {
  RefusedPair pair;
  const std::vector<Mention> mentions = FirstTwoMentions(detail, inputs);
  if (mentions.size() < 2) return pair;
  const std::vector<int> firsts = WithName(inputs, mentions[0].name);
  const std::vector<int> seconds = WithName(inputs, mentions[1].name);
  std::vector<std::pair<int, int>> candidates;
  for (int a : firsts) {
    for (int b : seconds) {
      if (a != b) candidates.emplace_back(a, b);
    }
  }
  if (candidates.empty()) return pair;
  const auto choose = [&](auto test) {
    for (const auto& c : candidates) {
      if (test(c.first, c.second)) {
        pair.first = c.first;
        pair.second = c.second;
        return true;
      }
    }
    return false;
  };
  if (!choose([&](int a, int b) { return Contains(detail, inputs[a].lastText) && Contains(detail, inputs[b].firstText); }) &&
      !choose([&](int a, int b) { return FollowsInTime(inputs, a, b); })) {
    pair.first = candidates[0].first;
    pair.second = candidates[0].second;
  }
  return pair;
}

std::string NameRefusedFiles(const std::string& detail, const std::vector<ListedInput>& inputs,
                             const RefusedPair& pair) {
  if (pair.first < 0 || pair.second < 0 || pair.first >= static_cast<int>(inputs.size()) ||
      pair.second >= static_cast<int>(inputs.size()))
    return detail;
  const std::vector<Mention> mentions = FirstTwoMentions(detail, inputs);
  if (mentions.size() < 2) return detail;
  std::string named = detail;
  // The later mention first, so that the earlier one's place stays put.
  const int indices[2] = {pair.first, pair.second};
  for (int k = 1; k >= 0; --k) {
    const int index = indices[k];
    if (NameOf(inputs[index].path) != mentions[k].name || !SharesItsName(inputs, index)) continue;
    named.replace(mentions[k].at, mentions[k].name.size(), inputs[index].path);
  }
  return named;
}
