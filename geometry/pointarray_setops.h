// Point arrays treated as sets of positions. Dense arrays are remembered in a
// bitmap over their bounds, sparse or spread-out ones in a hash map; both ways
// give the same results.
#pragma once

#include "geometry/point.h"

// First occurrence of each point, in input order.
TPointArray Unique(const TPointArray& Points);
// Every point of the longer array (order and repeats kept) that occurs in the
// shorter; Points counts as the shorter on equal lengths.
TPointArray Intersection(const TPointArray& Points, const TPointArray& Other);
// Every occurrence of a point of Points that Other lacks, in Points' order.
TPointArray Difference(const TPointArray& Points, const TPointArray& Other);
// First occurrences of the points in exactly one array: Points' first.
TPointArray SymDifference(const TPointArray& Points, const TPointArray& Other);

// Which memory a set operation uses for the array it remembers; exposed so
// both ways can be tested against each other.
enum class EPointSetMemory { AUTO, BITMAP, HASH };
TPointArray Unique(const TPointArray& Points, EPointSetMemory Memory);
TPointArray Intersection(const TPointArray& Points, const TPointArray& Other, EPointSetMemory Memory);
TPointArray Difference(const TPointArray& Points, const TPointArray& Other, EPointSetMemory Memory);
