// Which line of an earlier text each line of a later one stands for: a line
// diff of the two texts, so that a line keeps its place in the earlier text
// through any edit that leaves it in the later one, and a line that is truly
// new is known as new.
#pragma once

#include <string_view>
#include <vector>

// For each line of `now` (lines end at "\n"; a text that ends in "\n" has
// an empty last line), the index (0-based) of the line of `was` it stands
// for, or -1 for a line that is new. Ascending among the lines that have
// one. Lines equal in both texts are matched first, as many as a longest
// common subsequence holds where lines repeat little: lines unique to a
// stretch anchor it, and a stretch between anchors is matched by the O(ND)
// difference algorithm, or when short paired whole, equal lines first, so
// that its repeated lines (blank ones, closing braces) do not pair across
// its changed ones. Between two matched lines, the lines that changed are
// paired in order with the lines they were, by likeness: equal but for
// blanks and case (an indent, a change of case), sharing their start or
// their end (a line typed into, a line split in two, whose part with the
// start keeps it), or most of their words (a replacement). Lines like none
// of the lines that went are new.
std::vector<int> MatchLines(std::string_view was, std::string_view now);
