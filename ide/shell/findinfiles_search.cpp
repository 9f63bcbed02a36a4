#include "ide/shell/findinfiles_search.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <string_view>

#include "core/fs.h"
#include "ide/editor/textcontrol.h"

namespace {

// A match line shows at most this many bytes of its line, starting a little
// before the match: a line of a minified file or a log can be megabytes
// long and hold thousands of matches, each listed on its own.
constexpr int64_t PieceBytes = 300, PieceBytesBefore = 100;
// Stands where a piece leaves out a part of its line.
constexpr std::string_view CutMark = "\xE2\x80\xA6";  // an ellipsis

// What a match line's text is trimmed of at both ends.
bool IsBlank(char C) { return static_cast<unsigned char>(C) <= 32; }

// Eight bytes at a time: a file's line breaks and the blanks around its
// text are counted and skipped at the speed of reading it.
constexpr uint64_t EachByte(uint8_t B) { return 0x0101010101010101ULL * B; }

uint64_t Word(const char* At) {
  uint64_t word;
  memcpy(&word, At, sizeof(word));
  return word;
}

size_t CountLineBreaks(const char* From, size_t Size) {
  size_t count = 0, i = 0;
  for (; i + 8 <= Size; i += 8) {
    // The top bit of each byte of x that is 0, that is of each line break.
    const uint64_t x = Word(From + i) ^ EachByte('\n');
    const uint64_t breaks = ~(((x & EachByte(0x7F)) + EachByte(0x7F)) | x) & EachByte(0x80);
    count += size_t(((breaks >> 7) * EachByte(1)) >> 56);  // the sum of the eight bytes
  }
  return count + size_t(std::count(From + i, From + Size, '\n'));
}

// Whether a word holds a byte above code 32 (each byte plus 95 reaches the
// top bit, or has it already).
bool HoldsText(uint64_t Word) { return (((Word & EachByte(0x7F)) + EachByte(127 - 32)) | Word) & EachByte(0x80); }

// The first byte above code 32 in From..To, To when there is none.
const char* SkipBlanks(const char* From, const char* To) {
  while (From + 8 <= To && !HoldsText(Word(From))) From += 8;
  while (From < To && IsBlank(*From)) From++;
  return From;
}

// The end of the last byte above code 32 in From..To, From when there is none.
const char* SkipBlanksBack(const char* From, const char* To) {
  while (To - 8 >= From && !HoldsText(Word(To - 8))) To -= 8;
  while (To > From && IsBlank(To[-1])) To--;
  return To;
}

bool IsIdentChar(char C) { return TTavikTextControl::IsIdentChar(static_cast<unsigned char>(C)); }

bool IsUtf8Continuation(char C) { return TTavikTextControl::IsUtf8Continuation(static_cast<unsigned char>(C)); }

// Finds a pattern literally, with or without case (ASCII letters, as the
// editor's own search folds them). Sixteen places at a time are tested
// for the pattern's first and last byte; only where both are there is the
// rest compared.
class TTextFinder {
public:
  TTextFinder(const std::string& Pattern, bool CaseSensitive) : FCaseSensitive(CaseSensitive), FPattern(Pattern) {
    const auto lower = [&](char C) { return uint8_t(Fold(C)); };
    const auto upper = [&](char C) { return uint8_t(CaseSensitive || C < 'a' || C > 'z' ? Fold(C) : C - 32); };
    for (char& c : FPattern) c = Fold(c);
    FFirst[0] = TBytes{} + lower(FPattern.front());
    FFirst[1] = TBytes{} + upper(FPattern.front());
    FLast[0] = TBytes{} + lower(FPattern.back());
    FLast[1] = TBytes{} + upper(FPattern.back());
  }

  // The offset of the first match in Text[0, Size), Size when there is none.
  size_t Find(const char* Text, size_t Size) const {
    const size_t m = FPattern.size();
    if (Size < m) return Size;
    size_t i = 0;
    for (; i + m - 1 + sizeof(TBytes) <= Size; i += sizeof(TBytes)) {
      const TBytes first = Load(Text + i), last = Load(Text + i + m - 1);
      const auto hit = ((first == FFirst[0]) | (first == FFirst[1])) & ((last == FLast[0]) | (last == FLast[1]));
      uint64_t halves[2];
      memcpy(halves, &hit, sizeof(halves));
      if ((halves[0] | halves[1]) == 0) continue;
      for (size_t k = 0; k < sizeof(TBytes); k++)
        if (hit[k] != 0 && MatchesAt(Text + i + k)) return i + k;
    }
    for (; i + m <= Size; i++)
      if (MatchesAt(Text + i)) return i;
    return Size;
  }

private:
  typedef uint8_t TBytes __attribute__((vector_size(16)));

  static TBytes Load(const char* At) {
    TBytes bytes;
    memcpy(&bytes, At, sizeof(bytes));
    return bytes;
  }
  char Fold(char C) const { return !FCaseSensitive && C >= 'A' && C <= 'Z' ? char(C + 32) : C; }
  bool MatchesAt(const char* Text) const {
    for (size_t i = 0; i < FPattern.size(); i++)
      if (Fold(Text[i]) != FPattern[i]) return false;
    return true;
  }

  const bool FCaseSensitive;
  std::string FPattern;  // folded
  TBytes FFirst[2], FLast[2];  // the first and last byte in either case
};

// One file's search. Its buffer holds the current line from its start
// while that is no longer than half the buffer, and past that only the
// bytes not searched yet: a line's matches wait until its end is known,
// since a piece's cut depends on where the line's text ends, and pieces no
// longer in the buffer are read again. Offsets are the file's.
class TFileSearch {
public:
  TFileSearch(int Fd, const TFindInFilesOptions& Options, size_t Limit, size_t ReadBytes, TFileMatches& Result)
      : FFd(Fd),
        FFinder(Options.SearchText, Options.CaseSensitive),
        FPatternSize(int64_t(Options.SearchText.size())),
        FPatternEndsWithCR(Options.SearchText.back() == '\r'),
        FWholeWords(Options.WholeWords),
        FLimit(Limit),
        FResult(Result),
        // Room for a kept half and a pattern with the bytes on both sides.
        FCapacity(std::max(ReadBytes, 2 * Options.SearchText.size() + 2)),
        FBuffer(std::make_unique_for_overwrite<char[]>(FCapacity)) {}

  // False on a read error.
  bool Run(const std::atomic<bool>* Stop) {
    const bool read = Read(Stop);
    FResult.More = FMore;
    return read;
  }

private:
  bool Read(const std::atomic<bool>* Stop) {
    for (;;) {
      if (Stop != nullptr && Stop->load(std::memory_order_relaxed)) return true;
      Compact();
      const ssize_t n = read(FFd, FBuffer.get() + FUsed, FCapacity - FUsed);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      FUsed += size_t(n);
      Search(n == 0);
      if (Done()) return true;
      if (n == 0) {
        if (!FPending.empty()) FinishLine(End());
        return true;
      }
    }
  }

  const char* At(int64_t Position) const { return FBuffer.get() + (Position - FBase); }
  int64_t Offset(const char* At) const { return FBase + (At - FBuffer.get()); }
  int64_t End() const { return FBase + int64_t(FUsed); }
  // The search has kept its limit and found one more: done once the line
  // of its last kept matches has ended.
  bool Done() const { return FMore && FPending.empty(); }

  // Searches what the buffer holds, up to where the byte after a match is
  // in it too (at the file's end, all of it).
  void Search(bool AtEnd) {
    const int64_t end = End(), limit = AtEnd ? end : end - FPatternSize;
    while (FScan < limit && !Done()) {
      int64_t match = limit;
      if (!FMore) {
        const int64_t searched = std::min(end, limit + FPatternSize - 1) - FScan;
        match = std::min(limit, FScan + int64_t(FFinder.Find(At(FScan), size_t(std::max<int64_t>(0, searched)))));
      }
      PassLineBreaks(FScan, match);
      FScan = match;
      if (match == limit) return;
      if (!IsMatchAt(match)) {
        FScan = match + 1;
        continue;
      }
      if (FFound == FLimit) {
        FMore = true;
      } else {
        FPending.push_back(match);
        FFound++;
      }
      FScan = match + FPatternSize;  // a pattern holds no line break
    }
  }

  bool IsMatchAt(int64_t Start) const {
    const int64_t after = Start + FPatternSize;
    const bool lineEnds = after == End() || *At(after) == '\n';
    // The carriage return of a line's break is no part of the line.
    if (FPatternEndsWithCR && after < End() && *At(after) == '\n') return false;
    if (!FWholeWords) return true;
    return (Start == FLineStart || !IsIdentChar(*At(Start - 1))) && (lineEnds || !IsIdentChar(*At(after)));
  }

  void PassLineBreaks(int64_t From, int64_t To) {
    while (From < To && !Done()) {
      const char* from = At(From);
      const size_t size = size_t(To - From);
      if (FPending.empty()) {
        const auto breaks = int64_t(CountLineBreaks(from, size));
        if (breaks == 0) return;
        const auto* last = static_cast<const char*>(memrchr(from, '\n', size));
        StartLine(FLine + breaks, From + (last - from) + 1);
        return;
      }
      const auto* lineBreak = static_cast<const char*>(memchr(from, '\n', size));
      if (lineBreak == nullptr) return;
      const int64_t at = From + (lineBreak - from);
      FinishLine(at);
      StartLine(FLine + 1, at + 1);
      From = at + 1;
    }
  }

  void StartLine(int64_t Line, int64_t Start) {
    FLine = Line;
    FLineStart = Start;
    FGoneFirst = FGoneLast = -1;
  }

  // The current line ends at LineEnd: its matches get their pieces.
  void FinishLine(int64_t LineEnd) {
    const int64_t held = std::max(FLineStart, FBase);
    int64_t first = FGoneFirst, last = Offset(SkipBlanksBack(At(held), At(LineEnd)));
    if (first < 0) first = Offset(SkipBlanks(At(held), At(LineEnd)));
    if (last == held && FGoneLast >= 0) last = FGoneLast + 1;
    if (first == LineEnd) first = last = LineEnd;  // blanks only
    const int line = int(std::min<int64_t>(FLine, INT_MAX));
    for (const int64_t at : FPending) FResult.Matches.push_back({line, PieceAround(first, last, at)});
    FPending.clear();
  }

  // The line's text First..Last (trimmed), or the part of it around the
  // match at At when it is longer than a piece, marked where it is cut; a
  // cut never splits a character.
  std::string PieceAround(int64_t First, int64_t Last, int64_t At) const {
    if (Last - First <= PieceBytes) return Bytes(First, Last);
    const int64_t at = std::clamp(At, First, Last);
    int64_t from = std::max(First, at - PieceBytesBefore);
    int64_t to = std::min(Last, from + PieceBytes);
    from = std::max(First, to - PieceBytes);  // near the end: the piece keeps its length
    // With the byte after the piece, where a cut must not fall inside a
    // character either. A file cut short meanwhile gives fewer.
    const std::string bytes = Bytes(from, std::min(Last, to + 1));
    int64_t begin = 0, end = std::min(to - from, int64_t(bytes.size()));
    while (from + begin < at && begin < end && IsUtf8Continuation(bytes[size_t(begin)])) begin++;
    while (from + end > at && from + end < Last && end < int64_t(bytes.size()) && end > begin &&
           IsUtf8Continuation(bytes[size_t(end)]))
      end--;
    std::string piece;
    piece.reserve(size_t(end - begin) + 2 * CutMark.size());
    if (from + begin > First) piece += CutMark;
    piece.append(bytes, size_t(begin), size_t(end - begin));
    if (from + end < Last) piece += CutMark;
    return piece;
  }

  // The file's bytes From..To, from the buffer when it still holds them.
  std::string Bytes(int64_t From, int64_t To) const {
    if (To <= From) return {};
    if (From >= FBase && To <= End()) return std::string(At(From), size_t(To - From));
    std::string bytes(size_t(To - From), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = pread(FFd, bytes.data() + got, bytes.size() - got, off_t(From + int64_t(got)));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += size_t(n);
    }
    bytes.resize(got);
    return bytes;
  }

  // Makes room for the next read: what is searched goes, but for the
  // current line while it is short, or the byte before the search goes on
  // (a word's bound).
  void Compact() {
    const int64_t keep = FLineStart >= FBase && FScan - FLineStart <= int64_t(FCapacity / 2)
                             ? FLineStart
                             : std::max(FLineStart, FScan - 1);
    if (keep <= FBase) return;
    if (FLineStart < keep) {
      // Where the text of the line's part that goes begins and ends.
      const int64_t from = std::max(FLineStart, FBase), last = Offset(SkipBlanksBack(At(from), At(keep)));
      if (last > from) {
        if (FGoneFirst < 0) FGoneFirst = Offset(SkipBlanks(At(from), At(keep)));
        FGoneLast = last - 1;
      }
    }
    const int64_t end = End();
    memmove(FBuffer.get(), At(keep), size_t(end - keep));
    FUsed = size_t(end - keep);
    FBase = keep;
  }

  const int FFd;
  const TTextFinder FFinder;
  const int64_t FPatternSize;
  const bool FPatternEndsWithCR, FWholeWords;
  const size_t FLimit;
  TFileMatches& FResult;
  const size_t FCapacity;
  const std::unique_ptr<char[]> FBuffer;
  size_t FUsed = 0;
  int64_t FBase = 0;  // the offset of the buffer's first byte
  int64_t FScan = 0;  // what lies before is searched and its line breaks counted
  int64_t FLine = 1, FLineStart = 0;
  // The first and last byte above code 32 of the current line's part that
  // has left the buffer; -1 for none.
  int64_t FGoneFirst = -1, FGoneLast = -1;
  std::vector<int64_t> FPending;  // the current line's matches
  size_t FFound = 0;              // kept, with the pending ones
  bool FMore = false;
};

}  // namespace

TFileMatches SearchFileForText(const std::string& FileName, const TFindInFilesOptions& Options, size_t Limit,
                               const std::atomic<bool>* Stop) {
  return SearchFileInPieces(FileName, Options, Limit, Stop, FindInFilesReadBytes);
}

TFileMatches SearchFileInPieces(const std::string& FileName, const TFindInFilesOptions& Options, size_t Limit,
                                const std::atomic<bool>* Stop, size_t ReadBytes) {
  TFileMatches result{FileName, {}};
  // No line holds a line break.
  if (Options.SearchText.empty() || Options.SearchText.find('\n') != std::string::npos ||
      FileName.find('\0') != std::string::npos || !TTavikFile::FileIsText(FileName))
    return result;
  const int fd = open(TTavikPath::PathSetSeperators(FileName).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return result;
  const bool read = TFileSearch(fd, Options, Limit, ReadBytes, result).Run(Stop);
  close(fd);
  if (!read) result = {FileName, {}};
  return result;
}
