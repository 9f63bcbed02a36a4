/*
 * Hands the parser its tokens from a stack of tokenizers and lets that reading be undone. Next
 * reads the top tokenizer, drops a level when it runs out and passes over trivia and skipped
 * conditional text. Peek and isNext run Next between getState and setState, and pushTokenizer with
 * popTokenizer relies on the same pair to read a separate document in between. Slots, saved states
 * and pushed documents share tokenizers by reference count, so one that a slot has let go survives
 * while a state can still return to it.
 */
#include "engine/compiler/nltokenstream.h"

#include <algorithm>

#include "engine/foundation/nlmessages.h"

TNoltReadingState::~TNoltReadingState() {
  for (TLevel& level : Levels) TNoltTokenStream::ReleaseTokenizer(level.Tokenizer, true);
}

TNoltPushedDocument::~TNoltPushedDocument() { TNoltTokenStream::ReleaseTokenizer(Tokenizer, true); }

// A null tokenizer leaves the index at -1, and Tok, Next and DocPos then give empty answers until
// one is set. The virtual call here runs this class's setTokenizer even when a derived stream is
// being built.
TNoltTokenStream::TNoltTokenStream(TNoltTokenizerBase* tokenizer, bool ownsTokenizer)
    : FOwnsTokenizer(ownsTokenizer) {
  if (tokenizer) setTokenizer(tokenizer);
}

TNoltTokenStream::~TNoltTokenStream() {
  // A host's own tokenizer outlives the stream: it must not call back.
  if (!FTokenizers.empty() && FTokenizers[0] && !FOwnsTokenizer) FTokenizers[0]->OnHandleDirective = nullptr;
  for (int32_t i = static_cast<int32_t>(FTokenizers.size()) - 1; i >= 0; --i) ReleaseSlot(i);
}

void TNoltTokenStream::AddTokenizerRef(TNoltTokenizerBase* tokenizer) {
  if (tokenizer) ++tokenizer->RefCount;
}

// A count of 0 still means one holder, so deletion waits until a release goes below zero. From 0,
// a saved state raises the count to 1, the slot's release brings it back to 0, and the state's
// release makes it -1 and deletes the object.
void TNoltTokenStream::ReleaseTokenizer(TNoltTokenizerBase*& tokenizer, bool doFree) {
  if (!tokenizer) return;
  if (--tokenizer->RefCount < 0 && doFree) {
    delete tokenizer;
    tokenizer = nullptr;
  }
}

void TNoltTokenStream::ReleaseSlot(int32_t index) {
  TNoltTokenizerBase*& slot = FTokenizers[index];
  if (OwnsSlot(index)) ReleaseTokenizer(slot, true);
  // Cleared even when the tokenizer lives on, because this slot's share in it has been given up
  // or, for a host's tokenizer, was never held.
  slot = nullptr;
}

void TNoltTokenStream::SetPeeking(bool value) {
  for (TNoltTokenizerBase* t : FTokenizers)
    if (t) t->InPeek = value;
}

void TNoltTokenStream::Hint(const std::string& message, const TDocPos& docPos) {
  Hints.push_back(FormatLocation(message, docPos));
}

void TNoltTokenStream::FlushPendingHints() {
  std::vector<std::pair<std::string, TDocPos>> pending;
  // The list is emptied before reporting, so an overridden Hint that adds pending hints cannot
  // disturb the loop.
  pending.swap(FPendingHints);
  for (const auto& [message, docPos] : pending) Hint(message, docPos);
}

bool TNoltTokenStream::HandleDirective(TNoltTokenizerBase*, const std::string&, const std::string&) {
  return false;
}

// The last entry alone decides: a skipped outer conditional with an inner one whose Eval is true
// counts as text to read.
bool TNoltTokenStream::InIgnore() const { return !Conditionals.empty() && !Conditionals.back().Eval; }

void TNoltTokenStream::Reset() {
  setCurrentOptions(getBaseOptions());
  setCurrentAlignment(getBaseAlignment());
  // Starts from the last slot rather than the current index, because a look-ahead can leave
  // tokenizers in slots above it. Without any slots this gives -1 and nothing is popped.
  FTokenizerIndex = static_cast<int32_t>(FTokenizers.size()) - 1;
  while (FTokenizerIndex > 0) popIncludeLevel();
  if (FTokenizerIndex == 0 && FTokenizers[0]) FTokenizers[0]->Reset();
  IncludedFiles.clear();
  Conditionals.clear();
  Defines = BaseDefines;
  FPendingHints.clear();
}

TNoltTokenizerBase* TNoltTokenStream::Tokenizer() const {
  return FTokenizerIndex < 0 ? nullptr : FTokenizers[FTokenizerIndex];
}

void TNoltTokenStream::setTokenizer(TNoltTokenizerBase* tokenizer) {
  // Setting the tokenizer that is already in the slot must not release it; it is just rewound
  // below.
  if (FTokenizerIndex >= 0 && FTokenizerIndex < static_cast<int32_t>(FTokenizers.size()) &&
      FTokenizers[FTokenizerIndex] != tokenizer)
    ReleaseSlot(FTokenizerIndex);
  if (FTokenizerIndex < 0) FTokenizerIndex = 0;
  if (static_cast<int32_t>(FTokenizers.size()) <= FTokenizerIndex) FTokenizers.resize(FTokenizerIndex + 1);
  FTokenizers[FTokenizerIndex] = tokenizer;
  if (tokenizer) {
    tokenizer->OnHandleDirective = [this](TNoltTokenizerBase* sender, const std::string& directive,
                                          const std::string& argument) {
      return HandleDirective(sender, directive, argument);
    };
    tokenizer->Reset();
  }
}

void TNoltTokenStream::pushIncludeLevel(TNoltTokenizerBase* tokenizer) {
  // Read before the index moves. The new level has to inherit the flag, or Next would pop it for
  // good when it runs out during a look-ahead.
  const TNoltTokenizerBase* below = Tokenizer();
  const bool peeking = below && below->InPeek;
  ++FTokenizerIndex;
  setTokenizer(tokenizer);
  if (tokenizer) {
    tokenizer->RelativeFileNames = hasOption(OptionBitRelativeFileNames);
    if (peeking) tokenizer->InPeek = true;
  }
}

void TNoltTokenStream::popIncludeLevel() {
  const TNoltTokenizerBase* inner = Tokenizer();
  // The token that ended the inner text stays the previous token.
  const EParserToken last = inner ? inner->LastTok : tk_NULL;
  // Releasing the slot may delete inner, which is why its last token was copied first.
  setTokenizer(nullptr);
  --FTokenizerIndex;
  if (TNoltTokenizerBase* outer = Tokenizer()) outer->LastTok = last;
}

TNoltPushedDocumentPtr TNoltTokenStream::pushTokenizer(TNoltTokenizerBase* tokenizer, bool resetState) {
  if (FTokenizers.empty()) FTokenizers.resize(1);
  auto pushed = std::make_unique<TNoltPushedDocument>();
  // Saved before anything changes. Its references also keep outer include levels alive while the
  // temporary document's own includes take over their slots.
  pushed->State = getState();
  pushed->Tokenizer = FTokenizers[0];
  pushed->TokenizerIndex = FTokenizerIndex;
  FTokenizerIndex = 0;
  // The slot's reference has moved to pushed, so the slot is emptied first; otherwise setTokenizer
  // would release the outer document.
  FTokenizers[0] = nullptr;
  setTokenizer(tokenizer);
  if (resetState) {
    Conditionals.clear();
    setCurrentOptions(getBaseOptions());
    setCurrentAlignment(getBaseAlignment());
    Defines = BaseDefines;
    // Documents started afresh (thousands while the bindings declare) share
    // one saved copy of the base defines instead of each saving its own.
    if (!FSavedBaseDefines || *FSavedBaseDefines != BaseDefines)
      FSavedBaseDefines = std::make_shared<const TNoltDefines>(BaseDefines);
    FSavedDefines = FSavedBaseDefines;
  }
  return pushed;
}

TNoltPushedDocumentPtr TNoltTokenStream::pushTokenizer(const std::string& text, const std::string& documentName,
                                                       bool resetState) {
  return pushTokenizer(new TNoltTokenizerString(text, documentName), resetState);
}

// With 3 saved levels and 5 slots now, the loop releases slots 4 and 3; setState then repairs
// slots 1 and 2.
void TNoltTokenStream::popTokenizer(TNoltPushedDocumentPtr pushed) {
  if (!pushed) return;
  // Levels the temporary document's includes opened beyond the saved stack
  // are its own; the saved state puts the outer levels back.
  for (size_t i = FTokenizers.size(); i-- > std::max<size_t>(pushed->State->Levels.size(), 1);)
    ReleaseSlot(static_cast<int32_t>(i));
  // Puts the outer tokenizer back and leaves the temporary one in pushed, which releases it when
  // this function returns. Doing it before setState means slot 0 already matches the saved level.
  std::swap(FTokenizers[0], pushed->Tokenizer);
  FTokenizerIndex = pushed->TokenizerIndex;
  setState(*pushed->State);
}

TNoltReadingStatePtr TNoltTokenStream::getState() {
  auto state = std::make_unique<TNoltReadingState>();
  state->TokenizerIndex = FTokenizerIndex;
  state->Levels.reserve(FTokenizers.size());
  for (TNoltTokenizerBase* t : FTokenizers) {
    AddTokenizerRef(t);
    state->Levels.push_back({t, t ? t->SaveState() : TTokenizerState{}});
  }
  state->Options = getOptions();
  state->Alignment = getAlignment();
  // Compares by value, so a new copy is made when the defines differ from the last snapshot, not
  // at each look-ahead.
  if (!FSavedDefines || *FSavedDefines != Defines) FSavedDefines = std::make_shared<const TNoltDefines>(Defines);
  state->Defines = FSavedDefines;
  state->Conditionals = Conditionals;
  state->PendingHints = FPendingHints.size();
  return state;
}

// The state is not used up and can be restored again. Slots beyond its levels stay filled until a
// later push, pop or reset releases them.
void TNoltTokenStream::setState(const TNoltReadingState& state) {
  FTokenizerIndex = state.TokenizerIndex;
  if (FTokenizers.size() < state.Levels.size()) FTokenizers.resize(state.Levels.size());
  for (size_t i = 0; i < state.Levels.size(); ++i) {
    TNoltTokenizerBase* saved = state.Levels[i].Tokenizer;
    if (FTokenizers[i] != saved) {
      ReleaseSlot(static_cast<int32_t>(i));
      AddTokenizerRef(saved);
      FTokenizers[i] = saved;
    }
    // Needed even when the tokenizer never left its slot, since reading has moved its position.
    if (saved) saved->RestoreState(state.Levels[i].Position);
  }
  setCurrentOptions(state.Options);
  setCurrentAlignment(state.Alignment);
  if (Defines != *state.Defines) Defines = *state.Defines;
  FSavedDefines = state.Defines;
  Conditionals = state.Conditionals;
  // Drops hints added since the save: with 2 saved and 5 now, the last 3 go. A list that has
  // become shorter is left alone.
  if (FPendingHints.size() > state.PendingHints) FPendingHints.resize(state.PendingHints);
}

TDocPos TNoltTokenStream::getDocPos() const {
  const TNoltTokenizerBase* t = Tokenizer();
  return t ? t->DocPos() : TDocPos{};
}

EParserToken TNoltTokenStream::Tok() const {
  const TNoltTokenizerBase* t = Tokenizer();
  return t ? t->Tok : tk_NULL;
}

EParserToken TNoltTokenStream::LastTok() const {
  const TNoltTokenizerBase* t = Tokenizer();
  return t ? t->LastTok : tk_NULL;
}

std::string TNoltTokenStream::TokString() const {
  const TNoltTokenizerBase* t = Tokenizer();
  return t ? t->TokenText() : std::string();
}

EParserToken TNoltTokenStream::Next() {
  if (!Tokenizer()) return tk_NULL;
  // Copied now because a pop below can delete the tokenizer it comes from.
  const EParserToken previous = Tokenizer()->Tok;
  EParserToken t;
  do {
    t = Tokenizer()->Next();
    if (t == tk_NULL && FTokenizerIndex > 0) {
      // A look-ahead leaves the exhausted document in its slot; the
      // restore that undoes the look-ahead brings it back.
      if (Tokenizer()->InPeek) --FTokenizerIndex;
      else popIncludeLevel();
      t = Tokenizer()->Next();
    }
  } while (t != tk_NULL && (ParserTrivia.Contains(t) || InIgnore()));
  // Overwrites what trivia or a level change left there, so after a name, a comment and a comma
  // the previous token is the name.
  Tokenizer()->LastTok = previous;
  return t;
}

EParserToken TNoltTokenStream::Peek() {
  TNoltReadingStatePtr saved = getState();
  SetPeeking(true);
  EParserToken t;
  // The state is restored on an error too, so a failed look-ahead leaves the stream where it was.
  try {
    t = Next();
  } catch (...) {
    setState(*saved);
    throw;
  }
  setState(*saved);
  return t;
}

// A match consumes the token; a mismatch puts the stream back, yet token still tells the caller
// what was found.
bool TNoltTokenStream::isNext(const EParserTokenSet& tokens, EParserToken& token) {
  TNoltReadingStatePtr saved = getState();
  SetPeeking(true);
  try {
    token = Next();
  } catch (...) {
    setState(*saved);
    throw;
  }
  if (!tokens.Contains(token)) {
    setState(*saved);
    return false;
  }
  // The look-ahead is kept, so its way back is given up. Documents exhausted meanwhile stay valid
  // in their slots, which hold their own share.
  saved.reset();
  SetPeeking(false);
  FlushPendingHints();
  return true;
}

EParserToken TNoltTokenStream::Expect(EParserToken token, bool nextBefore, bool nextAfter) {
  if (nextBefore) Next();
  if (Tok() != token)
    NoltExceptionFmt("Found unexpected token \"%s\", expected \"%s\"", {TokString(), TokenToString(token)},
                     DocPos());
  // Taken before moving on, so the caller gets the matched token and not the one after it.
  const EParserToken result = Tok();
  if (nextAfter) Next();
  return result;
}

EParserToken TNoltTokenStream::Expect(const EParserTokenSet& tokens, bool nextBefore, bool nextAfter) {
  if (nextBefore) Next();
  if (!tokens.Contains(Tok())) NoltExceptionFmt("Found unexpected token \"%s\"", {TokenToString(Tok())}, DocPos());
  const EParserToken result = Tok();
  if (nextAfter) Next();
  return result;
}

void TNoltTokenStream::ExpectLoose(EParserToken token, bool nextBefore, bool nextAfter) {
  // The strict path keeps the single-token Expect, whose message also names the expected token.
  if (hasOption(OptionBitLooseSemicolon)) ExpectLoose(EParserTokenSet{token}, nextBefore, nextAfter);
  else Expect(token, nextBefore, nextAfter);
}

void TNoltTokenStream::ExpectLoose(const EParserTokenSet& tokens, bool nextBefore, bool nextAfter) {
  if (!hasOption(OptionBitLooseSemicolon)) {
    Expect(tokens, nextBefore, nextAfter);
    return;
  }
  // An absent token is not an error. In "1 end" with a semicolon wanted and 1 current, isNext
  // reads end and steps back; 1 is not in the set, so nextAfter does not move either.
  if (nextBefore) isNext(tokens);
  if (nextAfter && tokens.Contains(Tok())) Next();
}

void TNoltTokenStream::ParseHintDirective(TNoltDeclaration* decl, bool nextBefore, bool nextAfter) {
  if (nextBefore) Next();
  switch (Tok()) {
    case tk_kw_Deprecated:
      // Peeked, so that a following token that is not a string stays unread for the caller.
      if (const EParserToken p = Peek(); p == tk_typ_String || p == tk_typ_HereString) {
        Next();
        const std::string text = TokString();
        // Strips the delimiters: a quoted text of 5 characters becomes substr(1, 3). The size
        // check keeps size - 2 from wrapping around.
        decl->addHint(dhDeprecated, text.size() >= 2 ? text.substr(1, text.size() - 2) : "");
      } else {
        decl->addHint(dhDeprecated);
      }
      break;
    case tk_kw_Experimental: decl->addHint(dhExperimental); break;
    case tk_kw_UnImplemented: decl->addHint(dhUnimplemented); break;
    // Not a hint: the token stays current, even with nextAfter.
    default: return;
  }
  if (nextAfter) Next();
}

// Without firstNext the first name must already be current. At least one name is required, and a
// comma must be followed by another, or Expect raises an error.
TStringArray TNoltTokenStream::ParseIdentifierList(bool firstNext) {
  TStringArray names;
  bool nextBefore = firstNext;
  do {
    Expect(tk_Identifier, nextBefore, false);
    names.push_back(TokString());
    nextBefore = true;
  } while (Next() == tk_sym_Comma);
  return names;
}
