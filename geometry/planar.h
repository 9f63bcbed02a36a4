// Small routines of plane geometry on integer points, shared by the shapes,
// point arrays, drawing and input code. Pure functions; none raises.
#pragma once

#include <array>
#include <span>

#include "geometry/point.h"

// Every point turned about (CX, CY); sine and cosine are computed once.
TPointArray RotatePoints(const TPointArray& Points, double Radians, double CX, double CY);

// Signed smallest difference A - B in [-R/2, R/2).
double DeltaAngle(double DegreesA, double DegreesB, double R = 360);

// Distance from P to the segment P1-P2. The first form also gives the nearest
// segment point, rounded, and measures to that rounded point; the second
// measures to the exact projection, so the two may differ by half a pixel.
double DistToLine(TPoint P, TPoint P1, TPoint P2, TPoint& Nearest);
double DistToLine(TPoint P, TPoint P1, TPoint P2);

// The nearest point to P on any of the edges (segment end pairs), measured as
// the first DistToLine form does; the first edge wins a tie.
TPoint NearestOnEdges(TPoint P, std::span<const std::array<TPoint, 2>> Edges);

// Edges and corners count as inside, whatever the winding.
bool PointInTriangle(TPoint P, TPoint A, TPoint B, TPoint C);

// Segments include their end points. Where is a meeting point (Q1 for
// collinear overlapping segments).
bool LinesIntersect(TPoint P1, TPoint P2, TPoint Q1, TPoint Q2, TPoint& Where);
bool LinesIntersect(TPoint P1, TPoint P2, TPoint Q1, TPoint Q2);

// Even-odd test, half-open in Y and strict in X; fewer than 3 vertices
// contain nothing.
bool PointInPolygon(TPoint P, const TPointArray& Poly);
