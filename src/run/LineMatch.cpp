// A line diff of two texts: equal lines matched by unique anchors and the
// O(ND) difference algorithm, changed lines paired between them.
#include "run/LineMatch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

namespace {

using Lines = std::vector<std::string_view>;
using Pairs = std::vector<std::pair<int, int>>;   // (line of was, line of now)
using Hashes = std::vector<std::uint64_t>;   // per line, equal lines alike

// The lines of a text; `terminated`: every line ends in "\n", so the empty
// piece after the last one is no line.
Lines SplitLines(std::string_view text, bool terminated) {
    Lines lines;
    size_t from = 0;
    for (;;) {
        const size_t eol = text.find('\n', from);
        if (eol == std::string_view::npos) break;
        lines.push_back(text.substr(from, eol - from));
        from = eol + 1;
    }
    if (!terminated || from < text.size()) lines.push_back(text.substr(from));
    return lines;
}

// A stretch of both texts still to be matched: [a0, a1) of was, [b0, b1) of now.
struct Stretch {
    int a0, a1, b0, b1;
};

// The longest increasing run of the candidates' lines of was, taken in the
// order of their lines of now (patience sorting).
Pairs LongestIncreasing(const Pairs& candidates) {
    std::vector<int> tails;   // index of the candidate ending a run of each length
    std::vector<int> before(candidates.size(), -1);
    for (size_t i = 0; i < candidates.size(); ++i) {
        const int a = candidates[i].first;
        const auto at = std::lower_bound(tails.begin(), tails.end(), a,
                                         [&](int c, int v) { return candidates[static_cast<size_t>(c)].first < v; });
        if (at != tails.begin()) before[i] = *(at - 1);
        if (at == tails.end()) tails.push_back(static_cast<int>(i));
        else *at = static_cast<int>(i);
    }
    Pairs run;
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = before[static_cast<size_t>(i)])
        run.push_back(candidates[static_cast<size_t>(i)]);
    std::reverse(run.begin(), run.end());
    return run;
}

// The shortest edit of a stretch by the O(ND) difference algorithm, its
// equal lines added to `out`; false, and nothing added, when it takes more
// than `limit` lines put in or taken out.
bool ShortestEdit(const Hashes& A, const Hashes& B, const Stretch& s, int limit, Pairs& out) {
    const int n = s.a1 - s.a0, m = s.b1 - s.b0;
    const int most = std::min(n + m, limit);
    const int offset = most + 1;
    std::vector<int> v(static_cast<size_t>(2 * most + 3), 0);
    std::vector<std::vector<int>> trace;
    auto V = [&](std::vector<int>& w, int k) -> int& { return w[static_cast<size_t>(k + offset)]; };
    for (int d = 0; d <= most; ++d) {
        trace.push_back(v);
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && V(v, k - 1) < V(v, k + 1))) ? V(v, k + 1) : V(v, k - 1) + 1;
            int y = x - k;
            while (x < n && y < m && A[static_cast<size_t>(s.a0 + x)] == B[static_cast<size_t>(s.b0 + y)]) ++x, ++y;
            V(v, k) = x;
            if (x < n || y < m) continue;
            // Back from the end through the edits, collecting the diagonals.
            for (int e = d; e >= 0; --e) {
                std::vector<int>& w = trace[static_cast<size_t>(e)];
                const int kk = x - y;
                const int prevK = (kk == -e || (kk != e && V(w, kk - 1) < V(w, kk + 1))) ? kk + 1 : kk - 1;
                const int prevX = e == 0 ? 0 : V(w, prevK);
                const int prevY = e == 0 ? 0 : prevX - prevK;
                while (x > prevX && y > prevY) {
                    --x, --y;
                    out.emplace_back(s.a0 + x, s.b0 + y);
                }
                x = prevX, y = prevY;
            }
            return true;
        }
    }
    return false;
}

int Likeness(std::string_view was, std::string_view now);
// The weight of a pair of equal lines: more than any number of alike ones.
constexpr std::int64_t kEqual = std::int64_t{1} << 32;

// The pairing in order of was[a0, a0 + n) with now[b0, b0 + m) with the most
// likeness (like(i, j), 0 for lines that are not alike), added to `out`; of
// equal pairings the one with the earlier lines of now.
template <class Like>
void BestPairing(int a0, int n, int b0, int m, const Like& like, Pairs& out) {
    const size_t w = static_cast<size_t>(m) + 1;
    std::vector<std::int64_t> best((static_cast<size_t>(n) + 1) * w, 0);
    auto at = [&](int i, int j) -> std::int64_t& { return best[static_cast<size_t>(i) * w + static_cast<size_t>(j)]; };
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= m; ++j) {
            const std::int64_t l = like(i - 1, j - 1);
            at(i, j) = std::max({at(i - 1, j), at(i, j - 1), l ? at(i - 1, j - 1) + l : 0});
        }
    for (int i = n, j = m; i > 0 && j > 0;) {
        if (at(i, j) == at(i, j - 1)) --j;
        else if (at(i, j) == at(i - 1, j)) --i;
        else --i, --j, out.emplace_back(a0 + i, b0 + j);
    }
}

// The lines of the two texts that stand for each other: equal lines (as
// hashes), and in a short stretch with no anchor, equal and changed lines
// together, so that repeated lines (blank ones, closing braces) do not pair
// across the changed lines between them.
Pairs EqualLines(const Hashes& A, const Hashes& B, const Lines& was, const Lines& now) {
    Pairs out;
    std::vector<Stretch> todo{{0, static_cast<int>(A.size()), 0, static_cast<int>(B.size())}};
    while (!todo.empty()) {
        Stretch s = todo.back();
        todo.pop_back();
        while (s.a0 < s.a1 && s.b0 < s.b1 && A[static_cast<size_t>(s.a0)] == B[static_cast<size_t>(s.b0)])
            out.emplace_back(s.a0++, s.b0++);
        while (s.a0 < s.a1 && s.b0 < s.b1 && A[static_cast<size_t>(s.a1 - 1)] == B[static_cast<size_t>(s.b1 - 1)])
            out.emplace_back(--s.a1, --s.b1);
        if (s.a0 == s.a1 || s.b0 == s.b1) continue;
        // Lines found once on each side anchor the stretch: the lines of both
        // sides sorted by their hash, those of was first.
        struct Entry {
            std::uint64_t hash;
            int side, at;   // side 0 was, 1 now
        };
        std::vector<Entry> entries;
        entries.reserve(static_cast<size_t>(s.a1 - s.a0 + s.b1 - s.b0));
        for (int a = s.a0; a < s.a1; ++a) entries.push_back({A[static_cast<size_t>(a)], 0, a});
        for (int b = s.b0; b < s.b1; ++b) entries.push_back({B[static_cast<size_t>(b)], 1, b});
        std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
            return x.hash != y.hash ? x.hash < y.hash : x.side != y.side ? x.side < y.side : x.at < y.at;
        });
        bool shared = false;
        Pairs candidates;
        for (size_t i = 0; i < entries.size();) {
            size_t j = i, inA = 0;
            while (j < entries.size() && entries[j].hash == entries[i].hash) inA += entries[j++].side == 0;
            const size_t inB = j - i - inA;
            shared = shared || (inA > 0 && inB > 0);
            if (inA == 1 && inB == 1) candidates.emplace_back(entries[i].at, entries[i + 1].at);
            i = j;
        }
        if (!shared) continue;   // no line of one side is on the other
        std::sort(candidates.begin(), candidates.end(),
                  [](const auto& x, const auto& y) { return x.second < y.second; });
        const Pairs anchors = LongestIncreasing(candidates);
        if (anchors.empty()) {
            // Few lines put in or taken out between repeated lines: the
            // shortest edit; more, and the stretch is taken as changed.
            if (static_cast<long>(s.a1 - s.a0) * (s.b1 - s.b0) <= (1L << 16)) {
                BestPairing(
                    s.a0, s.a1 - s.a0, s.b0, s.b1 - s.b0,
                    [&](int i, int j) {
                        const auto x = static_cast<size_t>(s.a0 + i), y = static_cast<size_t>(s.b0 + j);
                        // Equal lines first, as many as can be; then the most likeness.
                        return A[x] == B[y] && was[x] == now[y] ? kEqual : std::int64_t{Likeness(was[x], now[y])};
                    },
                    out);
            } else {
                ShortestEdit(A, B, s, 512, out);
            }
            continue;
        }
        int a = s.a0, b = s.b0;
        for (const auto& [ax, bx] : anchors) {
            todo.push_back({a, ax, b, bx});
            out.emplace_back(ax, bx);
            a = ax + 1, b = bx + 1;
        }
        todo.push_back({a, s.a1, b, s.b1});
    }
    std::sort(out.begin(), out.end(), [](const auto& x, const auto& y) { return x.second < y.second; });
    return out;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
    return s;
}

// The words (letters, digits and "_") of a line, case ignored; sorted.
std::vector<std::string_view> Words(std::string_view s, std::string& lower) {
    lower.assign(s.begin(), s.end());
    for (char& c : lower) c = Lower(c);
    auto word = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
    };
    std::vector<std::string_view> words;
    const std::string_view t(lower);
    for (size_t i = 0; i < t.size();) {
        if (!word(t[i])) {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < t.size() && word(t[j])) ++j;
        words.push_back(t.substr(i, j - i));
        i = j;
    }
    std::sort(words.begin(), words.end());
    return words;
}

// How much a line of now looks like a line of was, 0 (not alike) to 1000
// (equal but for blanks at either end and case). Alike are lines sharing
// their start and end for at least half the shorter one (a line typed into),
// and lines sharing more than half the words of the one with fewer (a
// replacement of a word here and there): the more of the longer one they share,
// the more alike. A line that is the start of the other is more alike than
// any of these: of a line split in two the part with its start keeps it, and
// of two lines joined the first.
int Likeness(std::string_view was, std::string_view now) {
    const std::string_view x = Trimmed(was), y = Trimmed(now);
    const size_t shorter = std::min(x.size(), y.size()), longer = std::max(x.size(), y.size());
    size_t p = 0;
    while (p < shorter && Lower(x[p]) == Lower(y[p])) ++p;
    if (p == x.size() && p == y.size()) return 1000;
    if (p > 0 && p == shorter) return 901 + static_cast<int>(98 * p / longer);
    size_t s = 0;
    while (p + s < shorter && Lower(x[x.size() - 1 - s]) == Lower(y[y.size() - 1 - s])) ++s;
    int score = 0;
    if (p + s > 0 && (p + s) * 2 >= shorter) score = 1 + static_cast<int>(899 * (p + s) / longer);
    std::string lx, ly;
    const std::vector<std::string_view> tx = Words(x, lx), ty = Words(y, ly);
    std::vector<std::string_view> both;
    std::set_intersection(tx.begin(), tx.end(), ty.begin(), ty.end(), std::back_inserter(both));
    if (both.size() * 2 > std::min(tx.size(), ty.size()))
        score = std::max(score, 1 + static_cast<int>(899 * both.size() / std::max(tx.size(), ty.size())));
    return score;
}

// Pairs the changed lines between two matched ones: was[a0, a1) went and
// now[b0, b1) came.
void PairChanged(const Lines& was, int a0, int a1, const Lines& now, int b0, int b1, std::vector<int>& origin) {
    const int n = a1 - a0, m = b1 - b0;
    if (n == 0 || m == 0) return;
    auto pair = [&](int i, int j) { origin[static_cast<size_t>(b0 + j)] = a0 + i; };
    auto like = [&](int i, int j) {
        return std::int64_t{Likeness(was[static_cast<size_t>(a0 + i)], now[static_cast<size_t>(b0 + j)])};
    };
    if (static_cast<long>(n) * m > (1L << 18)) {
        // Too many for the best pairing: in order, looking one line ahead.
        for (int i = 0, j = 0; i < n && j < m;) {
            if (like(i, j)) pair(i++, j++);
            else if (j + 1 < m && like(i, j + 1)) ++j;
            else if (i + 1 < n && like(i + 1, j)) ++i;
            else ++i, ++j;
        }
        return;
    }
    // The pairing in order with the most likeness.
    Pairs pairs;
    BestPairing(0, n, 0, m, like, pairs);
    for (const auto& [i, j] : pairs) pair(i, j);
}

}   // namespace

std::vector<int> MatchLines(std::string_view was, std::string_view now) {
    // The lines both texts begin with and end with, found on their bytes.
    const size_t shorter = std::min(was.size(), now.size());
    size_t same = static_cast<size_t>(
        std::mismatch(was.begin(), was.begin() + static_cast<std::ptrdiff_t>(shorter), now.begin()).first -
        was.begin());
    if (same == was.size() && same == now.size()) {
        std::vector<int> all(static_cast<size_t>(std::count(now.begin(), now.end(), '\n')) + 1);
        for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
        return all;
    }
    const size_t head =
        was.substr(0, same).rfind('\n') == std::string_view::npos ? 0 : was.substr(0, same).rfind('\n') + 1;
    size_t tail = 0;
    while (tail < shorter - head && was[was.size() - 1 - tail] == now[now.size() - 1 - tail]) ++tail;
    // The shared end begins a line in both texts.
    auto lineStart = [](std::string_view t, size_t at) { return at == 0 || t[at - 1] == '\n'; };
    if (tail > 0 && !(lineStart(was, was.size() - tail) && lineStart(now, now.size() - tail))) {
        const size_t eol = was.substr(was.size() - tail).find('\n');
        tail = eol == std::string_view::npos ? 0 : tail - eol - 1;
    }
    const Lines headLines = SplitLines(was.substr(0, head), true);
    const Lines tailLines = tail ? SplitLines(was.substr(was.size() - tail), false) : Lines{};
    const Lines wasMid = SplitLines(was.substr(head, was.size() - tail - head), tail > 0);
    const Lines nowMid = SplitLines(now.substr(head, now.size() - tail - head), tail > 0);

    std::vector<int> origin(headLines.size() + nowMid.size() + tailLines.size(), -1);
    for (size_t i = 0; i < headLines.size(); ++i) origin[i] = static_cast<int>(i);
    const size_t wasTail = headLines.size() + wasMid.size(), nowTail = headLines.size() + nowMid.size();
    for (size_t i = 0; i < tailLines.size(); ++i) origin[nowTail + i] = static_cast<int>(wasTail + i);

    // Lines as hashes, equal lines alike (two unlike lines alike are told
    // apart where they are matched).
    auto hashes = [](const Lines& lines) {
        Hashes r;
        r.reserve(lines.size());
        for (std::string_view l : lines) r.push_back(std::hash<std::string_view>{}(l));
        return r;
    };
    const Hashes A = hashes(wasMid), B = hashes(nowMid);
    std::vector<int> mid(nowMid.size(), -1);
    int a = 0, b = 0;
    auto between = [&](int a1, int b1) { PairChanged(wasMid, a, a1, nowMid, b, b1, mid); };
    for (const auto& [ax, bx] : EqualLines(A, B, wasMid, nowMid)) {
        between(ax, bx);
        mid[static_cast<size_t>(bx)] = ax;
        a = ax + 1, b = bx + 1;
    }
    between(static_cast<int>(wasMid.size()), static_cast<int>(nowMid.size()));
    for (size_t i = 0; i < mid.size(); ++i)
        if (mid[i] >= 0) origin[headLines.size() + i] = static_cast<int>(headLines.size()) + mid[i];
    return origin;
}
