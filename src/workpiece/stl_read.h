#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reading STL files (ASCII, binary little-endian, binary big-endian) into a list of facets.

// STL forms, as the load commands use the codes.
enum StlForm : int {
  kStlUnknown = 0,
  kStlAscii = 2,
  kStlBinaryLe = 3,
  kStlBinaryBe = 4,
};

// One facet as the file gives it: the normal, then the three vertices in file order, in millimetres.
struct StlFacet {
  double normal[3];
  double v[3][3];
};

// The form of an STL held in memory, by content: a binary file is one whose facet count at offset 80 (as
// written, or byte-swapped) matches its size, even when its header begins with "solid"; else ASCII when
// "facet" appears among the first 250 bytes; else binary when the count is non-zero and the file holds at
// least that many facets; else unknown. Data shorter than the 84-byte binary header is never binary.
int stl_detect_format_bytes(const std::uint8_t* data, std::size_t size);

// The form of the STL file at path; kStlUnknown when it cannot be opened or is empty.
int stl_detect_format(const std::string& path);

enum class StlReadStatus {
  ok,
  cannot_open,
  broken,  // unknown form, a count that does not fit the file, a facet cut short, non-finite numbers, or
           // no facet at all
  no_memory,
  aborted,  // the abort was raised while the file was read
};

// All facets of an STL held in memory in the given form (from stl_detect_format_bytes). A non-finite normal
// reads as (0, 0, 0). On failure facets is left empty.
StlReadStatus stl_parse(const std::uint8_t* data, std::size_t size, int form, std::vector<StlFacet>& facets);

// Reads the file, detects its form (stored in *form) and parses it.
StlReadStatus stl_read_file(const std::string& path, int* form, std::vector<StlFacet>& facets);

// Byte-swaps count 32-bit words in place.
void swap32_array(std::uint32_t* words, std::size_t count);
