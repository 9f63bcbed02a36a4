/*
 * Reads short texts through a token stream and checks which token, text and state it holds after
 * each call. A test first calls Next() when it needs a current token, as none is loaded on
 * construction. The stream frees the tokenizers handed to it unless it is told not to, which a
 * tokenizer that counts its own destruction makes visible. Each test builds its own streams, so
 * the tests share no state.
 */
#include "engine/compiler/nltokenstream.h"

#include <gtest/gtest.h>

#include "engine/foundation/nlmessages.h"

namespace {

// Counts its destructions, to see who frees a tokenizer.
class TCountedTokenizer : public TNoltTokenizerString {
public:
  // The counter is held by reference, so it must outlive the tokenizer. The test declares it
  // before the stream for that reason.
  TCountedTokenizer(const std::string& text, int& freed) : TNoltTokenizerString(text), FFreed(freed) {}
  ~TCountedTokenizer() override { ++FFreed; }

private:
  int& FFreed;
};

// Gives an empty text when nothing is thrown, so a comparison with a message also fails if the
// error never came. Other exception types pass through to gtest.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const nlException& e) {
    return e.Error();
  }
  return "";
}

TEST(TokenStream, NextSkipsTriviaAndEndsAtNull) {
  TNoltTokenStream s(new TNoltTokenizerString("a // c\n (* d *) { e } b"));
  EXPECT_EQ(s.Next(), tk_Identifier);
  EXPECT_EQ(s.Next(), tk_Identifier);
  EXPECT_EQ(s.TokString(), "b");
  EXPECT_EQ(s.LastTok(), tk_Identifier);
  EXPECT_EQ(s.Peek(), tk_NULL);
  EXPECT_EQ(s.Next(), tk_NULL);
  EXPECT_EQ(s.Next(), tk_NULL);

  // A stream without a tokenizer acts like one at its end and has a default position.
  TNoltTokenStream empty;
  EXPECT_EQ(empty.Next(), tk_NULL);
  EXPECT_EQ(empty.DocPos(), TDocPos{});
}

TEST(TokenStream, IsNextConsumesOnlyAMatch) {
  TNoltTokenStream s(new TNoltTokenizerString("a b;"));
  s.Next();
  // A failed isNext leaves "a" current and "b" still unread, as the next two checks show.
  EXPECT_FALSE(s.isNext({tk_sym_SemiColon}));
  EXPECT_EQ(s.TokString(), "a");
  EXPECT_EQ(s.Next(), tk_Identifier);
  EXPECT_TRUE(s.isNext({tk_sym_SemiColon}));
  EXPECT_EQ(s.Tok(), tk_sym_SemiColon);
  EXPECT_EQ(s.LastTok(), tk_Identifier);
}

TEST(TokenStream, ExpectAndLooseSemicolons) {
  TNoltTokenStream strict(new TNoltTokenizerString("a begin"));
  strict.Next();
  // Looks at the token after "a" and fails even in the loose form, since the option is not set. It
  // leaves "begin" current, which the next two calls examine by passing false.
  EXPECT_EQ(ErrorOf([&] { strict.ExpectLoose(tk_sym_SemiColon, true, false); }),
            "Found unexpected token \"begin\", expected \"SemiColon\"");
  EXPECT_EQ(ErrorOf([&] { strict.Expect(EParserTokenSet{tk_sym_Comma, tk_sym_Colon}, false, false); }),
            "Found unexpected token \"Begin\"");
  // The match is returned although the last argument makes the stream read on, so Tok() is already
  // at the end.
  EXPECT_EQ(strict.Expect(tk_kw_Begin, false, true), tk_kw_Begin);
  EXPECT_EQ(strict.Tok(), tk_NULL);

  TNoltTokenStream loose(new TNoltTokenizerString("a b; c"));
  loose.setOptions(1u << OptionBitLooseSemicolon);
  loose.Next();
  loose.ExpectLoose(tk_sym_SemiColon, true, false);  // missing: nothing read
  EXPECT_EQ(loose.TokString(), "a");
  loose.Next();
  loose.ExpectLoose(tk_sym_SemiColon, true, true);  // present: read over it
  EXPECT_EQ(loose.TokString(), "c");
}

TEST(TokenStream, HintDirectivesAndIdentifierLists) {
  TNoltTokenStream s(new TNoltTokenizerString("deprecated 'Use X instead'; deprecated; experimental x, y ,z;"));
  TNoltDeclaration a("a"), b("b"), c("c");
  s.ParseHintDirective(&a, true, true);
  EXPECT_TRUE(a.Hints.Has(dhDeprecated));
  EXPECT_EQ(a.Hints.Message, "Use X instead");
  EXPECT_EQ(s.Tok(), tk_sym_SemiColon);
  s.ParseHintDirective(&b, true, true);
  EXPECT_TRUE(b.Hints.Has(dhDeprecated));
  EXPECT_EQ(b.Hints.Message, "");
  // No semicolon stands between this directive and the list, hence the false. The call must stop
  // before x, or the list would lose its first name.
  s.ParseHintDirective(&c, true, false);
  EXPECT_TRUE(c.Hints.Has(dhExperimental));
  EXPECT_EQ(s.ParseIdentifierList(true), (TStringArray{"x", "y", "z"}));
  EXPECT_EQ(s.Tok(), tk_sym_SemiColon);
}

TEST(TokenStream, NestedDocumentsAndTheirOwnership) {
  int freed = 0;
  TNoltTokenStream s(new TNoltTokenizerString("outer"));
  s.Next();
  s.pushIncludeLevel(new TCountedTokenizer("inner", freed));
  EXPECT_EQ(s.Next(), tk_Identifier);
  EXPECT_EQ(s.TokString(), "inner");
  // The end of the inner text pops it and reads on below.
  EXPECT_EQ(s.Next(), tk_NULL);
  // The count rises while the stream is still alive, so the inner tokenizer is freed when its
  // level is popped, not when the stream goes.
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(s.TokenizerIndex(), 0);
  EXPECT_EQ(s.LastTok(), tk_Identifier);

  // A host-owned level 0 is never freed; the same tokenizer set again
  // releases nothing.
  TCountedTokenizer* host = new TCountedTokenizer("h", freed);
  {
    TNoltTokenStream borrowed(host, false);
    borrowed.setTokenizer(host);
    borrowed.Next();
    borrowed.Peek();
    borrowed.Reset();
  }
  // Still the 1 from the inner text above: neither setting the same tokenizer, nor Reset, nor the
  // stream's end freed the host's.
  EXPECT_EQ(freed, 1);
  EXPECT_FALSE(host->OnHandleDirective);  // no call back into the freed stream
  delete host;
}

TEST(TokenStream, TemporaryDocumentRestoresEverything) {
  TNoltTokenStream s(new TNoltTokenizerString("a b c"));
  s.BaseDefines = {{"BASE", ""}};
  s.setBaseOptions(0);
  s.Reset();
  s.Next();
  s.Next();
  s.setOptions(6);
  s.Defines.push_back({"SCRIPT", "1"});
  s.Conditionals.push_back({true, TDocPos{3, 4, ""}});

  // The script has by now changed its options, defines and conditionals. Passing true starts the
  // pushed text from the base state instead, as the next three checks show.
  TNoltPushedDocumentPtr pushed = s.pushTokenizer("x y", "!generated", true);
  EXPECT_EQ(s.getOptions(), 0u);
  EXPECT_EQ(s.Defines, (TNoltDefines{{"BASE", ""}}));
  EXPECT_TRUE(s.Conditionals.empty());
  EXPECT_EQ(s.Next(), tk_Identifier);
  EXPECT_EQ(s.DocPos().FileName, "!generated");
  s.Next();
  // Unlike an include level, a pushed document does not pop itself at its end: "c" is still unread
  // below, yet the stream reports the end until popTokenizer is called.
  EXPECT_EQ(s.Next(), tk_NULL);
  s.popTokenizer(std::move(pushed));

  EXPECT_EQ(s.getOptions(), 6u);
  // BASE, loaded by Reset, plus SCRIPT.
  EXPECT_EQ(s.Defines.size(), 2u);
  EXPECT_EQ(s.Conditionals.size(), 1u);
  EXPECT_EQ(s.TokString(), "b");
  EXPECT_EQ(s.Next(), tk_Identifier);
  EXPECT_EQ(s.TokString(), "c");
}

}  // namespace
