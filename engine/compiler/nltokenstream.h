// The compiler's token stream: a stack of documents (the script at level 0,
// then included files and macro texts above it, each read to its end before
// reading resumes below), the reading settings that directives change
// (options, alignment, defines, open conditionals), look-ahead by saving and
// restoring all of that, and the uniform checks of expected tokens.
//
// The compiler object derives from this through the preprocessor. What
// belongs to it is reached through virtual hooks: where the options and the
// alignment live, hints, and (in the preprocessor) declaration lookups and
// the evaluation of {$IF} expressions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/compiler/nlparser.h"
#include "engine/foundation/nltypes.h"

// The bits of the compiler's option set the front end reads itself (the
// option set's bit numbers).
constexpr uint32_t OptionBitHints = 9;
constexpr uint32_t OptionBitLooseSemicolon = 4;
constexpr uint32_t OptionBitRelativeFileNames = 17;

struct TNoltDefine {
  std::string Name;  // upper case
  std::string Value;  // empty: a define without value
  friend bool operator==(const TNoltDefine&, const TNoltDefine&) = default;
};
using TNoltDefines = std::vector<TNoltDefine>;

// An open {$IF...}: whether its text is read, and where it opened.
struct TNoltConditional {
  bool Eval = true;
  TDocPos Pos;
};
using TNoltConditionals = std::vector<TNoltConditional>;  // innermost last

class TNoltTokenStream;

// Everything a look-ahead must put back. It holds a reference to each
// tokenizer it saved and releases them when destroyed.
class TNoltReadingState {
public:
  TNoltReadingState() = default;
  TNoltReadingState(const TNoltReadingState&) = delete;
  TNoltReadingState& operator=(const TNoltReadingState&) = delete;
  ~TNoltReadingState();

  struct TLevel {
    TNoltTokenizerBase* Tokenizer = nullptr;
    TTokenizerState Position;
  };
  int32_t TokenizerIndex = -1;
  std::vector<TLevel> Levels;
  uint32_t Options = 0;
  uint8_t Alignment = 0;
  // Shared with the stream and other states while the defines are the same:
  // every look-ahead saves a state, and the defines rarely change.
  std::shared_ptr<const TNoltDefines> Defines;
  TNoltConditionals Conditionals;
  size_t PendingHints = 0;
};
using TNoltReadingStatePtr = std::unique_ptr<TNoltReadingState>;

// What a temporary document replaced: the level-0 tokenizer, the index and
// the reading state. After the pop it holds the temporary tokenizer, which
// it releases when destroyed. The compiler object derives from it to keep
// its scope too.
struct TNoltPushedDocument {
  virtual ~TNoltPushedDocument();
  TNoltTokenizerBase* Tokenizer = nullptr;
  int32_t TokenizerIndex = -1;
  TNoltReadingStatePtr State;
};
using TNoltPushedDocumentPtr = std::unique_ptr<TNoltPushedDocument>;

class TNoltTokenStream {
public:
  // ownsTokenizer: the stream frees the tokenizer at level 0 (tokenizers at
  // higher levels are always its own). The first tokenizer may be nil.
  explicit TNoltTokenStream(TNoltTokenizerBase* tokenizer = nullptr, bool ownsTokenizer = true);
  TNoltTokenStream(const TNoltTokenStream&) = delete;
  TNoltTokenStream& operator=(const TNoltTokenStream&) = delete;
  virtual ~TNoltTokenStream();

  // --- Where the compiler keeps its option set and record alignment.
  virtual uint32_t getOptions() const { return FOptions; }
  virtual void setOptions(uint32_t options) { FOptions = options; }
  virtual uint32_t getBaseOptions() const { return FBaseOptions; }
  virtual void setBaseOptions(uint32_t options) { FBaseOptions = options; }
  virtual uint8_t getAlignment() const { return FAlignment; }
  virtual void setAlignment(uint8_t alignment) { FAlignment = alignment; }
  virtual uint8_t getBaseAlignment() const { return FBaseAlignment; }
  virtual void setBaseAlignment(uint8_t alignment) { FBaseAlignment = alignment; }
  bool hasOption(uint32_t bit) const { return (getOptions() >> bit) & 1; }
  // What reading itself switches (directives, resets, saved states): the
  // current settings only, never the defaults a host set.
  virtual void setCurrentOptions(uint32_t options) { setOptions(options); }
  virtual void setCurrentAlignment(uint8_t alignment) { setAlignment(alignment); }

  // A hint with its place; the base collects the located texts in Hints.
  virtual void Hint(const std::string& message, const TDocPos& docPos);
  // Called by every tokenizer of the stack for a directive; true when known.
  virtual bool HandleDirective(TNoltTokenizerBase* sender, const std::string& directive,
                               const std::string& argument);
  // Whether the innermost conditional skips its text.
  virtual bool InIgnore() const;

  // The base of the compiler's Reset: settings from their base values, every
  // nested document popped, level 0 rewound, conditionals and included
  // files emptied.
  virtual void Reset();
  // New base defines take effect at once: the stream is reset.
  virtual void setBaseDefines(const TNoltDefines& defines) {
    BaseDefines = defines;
    Reset();
  }

  // --- The tokenizer stack.
  TNoltTokenizerBase* Tokenizer() const;
  virtual void setTokenizer(TNoltTokenizerBase* tokenizer);
  // Reads from tokenizer until it is exhausted, then below it again.
  virtual void pushIncludeLevel(TNoltTokenizerBase* tokenizer);
  virtual void popIncludeLevel();
  // Reads a separate document as the only entry of a fresh stack; with
  // resetState at the base options, alignment and defines and without open
  // conditionals. popTokenizer puts everything back exactly.
  virtual TNoltPushedDocumentPtr pushTokenizer(TNoltTokenizerBase* tokenizer, bool resetState);
  TNoltPushedDocumentPtr pushTokenizer(const std::string& text, const std::string& documentName,
                                       bool resetState);
  virtual void popTokenizer(TNoltPushedDocumentPtr pushed);
  int32_t TokenizerIndex() const { return FTokenizerIndex; }
  const std::vector<TNoltTokenizerBase*>& Tokenizers() const { return FTokenizers; }

  static void AddTokenizerRef(TNoltTokenizerBase* tokenizer);
  static void ReleaseTokenizer(TNoltTokenizerBase*& tokenizer, bool doFree);
  void SetPeeking(bool value);

  // --- Saved reading states.
  virtual TNoltReadingStatePtr getState();
  virtual void setState(const TNoltReadingState& state);

  // --- Reading.
  virtual TDocPos getDocPos() const;
  TDocPos DocPos() const { return getDocPos(); }
  // The current tokenizer's token (tk_NULL without one) and its text.
  EParserToken Tok() const;
  EParserToken LastTok() const;
  std::string TokString() const;

  virtual EParserToken Next();
  virtual EParserToken Peek();
  virtual bool isNext(const EParserTokenSet& tokens, EParserToken& token);
  bool isNext(const EParserTokenSet& tokens) {
    EParserToken token;
    return isNext(tokens, token);
  }
  virtual EParserToken Expect(EParserToken token, bool nextBefore, bool nextAfter);
  virtual EParserToken Expect(const EParserTokenSet& tokens, bool nextBefore, bool nextAfter);
  // Expect, or with the loose-semicolon option a token that may be absent.
  virtual void ExpectLoose(EParserToken token, bool nextBefore, bool nextAfter);
  virtual void ExpectLoose(const EParserTokenSet& tokens, bool nextBefore, bool nextAfter);
  // Reads deprecated ['message'], experimental or unimplemented into decl.
  virtual void ParseHintDirective(TNoltDeclaration* decl, bool nextBefore, bool nextAfter);
  // Reads "a, b, c"; leaves the token after the last name current.
  virtual TStringArray ParseIdentifierList(bool firstNext);

  // --- Defines: the current ones and those every compile starts from.
  TNoltDefines Defines;
  TNoltDefines BaseDefines;

  TNoltConditionals Conditionals;
  // The expanded names of the files included, in order, repeats kept.
  TStringArray IncludedFiles;
  // Located hint texts, when Hint is not overridden.
  TStringArray Hints;

protected:
  // Reports the hints held back while a look-ahead ran and was kept.
  void FlushPendingHints();
  // Hints met while looking ahead wait here until the look-ahead is kept;
  // a look-ahead that is undone drops them and they come again when the
  // text is really read.
  std::vector<std::pair<std::string, TDocPos>> FPendingHints;

private:
  bool OwnsSlot(int32_t index) const { return index > 0 || FOwnsTokenizer; }
  void ReleaseSlot(int32_t index);

  std::vector<TNoltTokenizerBase*> FTokenizers;
  int32_t FTokenizerIndex = -1;
  bool FOwnsTokenizer;
  uint32_t FOptions = 0;
  uint32_t FBaseOptions = 0;
  uint8_t FAlignment = 8;
  uint8_t FBaseAlignment = 8;
  // The defines as the last state saved or restored held them.
  std::shared_ptr<const TNoltDefines> FSavedDefines;
  std::shared_ptr<const TNoltDefines> FSavedBaseDefines;
};
