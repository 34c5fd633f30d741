#pragma once

#include "common/tool_tables.h"

// Tools exchanged with plug-ins: the plug-ins' type codes and value pairs turned into tool records and back,
// the geometry a record derives from its main values, and the check that a plug-in's tool can be cut with.
// Pure functions of their arguments.

// Plug-in type codes besides the shape types.
inline constexpr int kPluginDrillBottom = 1000;      // drill with a bottom value
inline constexpr int kPluginDrillBottomSide = 1100;  // drill with a bottom and a side value
inline constexpr int kPluginSideValueBase = 100;     // 100 + shape: the shape with a side value
inline constexpr int kPluginTThrow = 7;              // T-throw: becomes ball, flat or bull

// Takes the plug-in's pairs into the record whose type holds the plug-in's type code and whose D, E, F and H
// the plug-in filled: the shape, corner radius, bottom and side angles and values, the extra value; a T-throw
// becomes a ball (2R = D), flat (R = 0) or bull tool with F = R and E = D/2 - R.
void tool_record_from_plugin(ToolRecord* t, const float radius[2], const float bottom[2], const float side[2],
                             const float extra[2]);

// The record as a plug-in reads it: the type code and the pairs (the bottom pair travels in the record's own
// fields, which the caller passes as they are).
void tool_record_to_plugin(const ToolRecord* t, int* type, float radius[2], float side[2], float extra[2]);

// Length records: value 5 from more[0], for types 3 and 13 values 3 and 4 from more[1], more[2]; and back.
void toollen_record_from_plugin(ToolLengthRecord* l, const float more[3]);
void toollen_record_to_plugin(const ToolLengthRecord* l, float more[3]);

// Derives the dependent values by shape (ball F = R = D/2; bull F = R, E = D/2 - R; taper ball D from R and
// the side angle; radius tool E; a pointed tool's side value clamped to the flutes).
void tool_record_derive_geometry(ToolRecord* t);

// True when a plug-in's converted tool can be cut with: a known shape, every value finite, D above 0, R not
// negative, a bottom angle below 90 degrees, a radius tool's E not negative.
bool tool_record_plugin_valid(const ToolRecord& t);

// True for a length type a plug-in may give (0, 1, 2, 3, 12, 13) with finite values.
bool toollen_record_plugin_valid(const ToolLengthRecord& l);

// True for a holder a plug-in may give: kind 0..2, 0..10 steps, finite diameters and lengths not negative.
bool arbor_record_plugin_valid(const ArborRecord& a);
