#pragma once

#include <string>

// What the search for a file named on the command line found. A copy that only the program's folder holds
// is used when the user accepts it; a refusal ends the command without the missing-file report.
enum class FileLookupOutcome { found, missing, refused };

struct FileLookup {
  FileLookupOutcome outcome = FileLookupOutcome::missing;
  std::string path;  // the file to open; empty unless found
};
