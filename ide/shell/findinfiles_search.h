// Find in files' search of one file. The file is read a piece at a time, so
// that what the search holds stays bounded whatever the size of the file or
// of its lines, and a stop is heard between two pieces.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TFindInFilesOptions {
  std::string SearchText, Location;
  bool SubDirs = false, CaseSensitive = false, WholeWords = false;
};

struct TFileMatches {
  std::string FileName;
  struct TMatch {
    int Line;
    // The line trimmed, or for a long line a few hundred bytes of it around
    // the match, marked where cut.
    std::string Text;
  };
  std::vector<TMatch> Matches;  // one per match, so a line can come twice
  // The file holds more matches than the search was to keep.
  bool More = false;
};

// The bytes a search reads at most at a time. A line up to half of it is
// held whole; a longer one passes through, and the few hundred bytes of it
// that a match shows are read again once its end is known.
constexpr size_t FindInFilesReadBytes = size_t(4) << 20;

// The first Limit matches of one file; none for a file that is not text or
// unreadable. Once Stop is set the search ends at its next piece, with the
// matches of the lines it has finished.
TFileMatches SearchFileForText(const std::string& FileName, const TFindInFilesOptions& Options,
                               size_t Limit = SIZE_MAX, const std::atomic<bool>* Stop = nullptr);
// The same, reading ReadBytes at a time (tests read small pieces).
TFileMatches SearchFileInPieces(const std::string& FileName, const TFindInFilesOptions& Options, size_t Limit,
                                const std::atomic<bool>* Stop, size_t ReadBytes);
