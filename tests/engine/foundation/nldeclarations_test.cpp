/*
 * Exercises declaration lists over two kinds of storage, a plain one and a hashed one, and then
 * declarations that manage members of their own and carry hints. A declaration built with a list
 * argument files itself there, so a test often keeps no pointer to it and leaves freeing to the
 * list that owns it. Later steps rename, move, delete or share declarations and check that the
 * list and the declaration still agree about membership. The parameterized tests run once per
 * storage kind, while the plain tests at the end cover points where the two differ and how
 * ownership passes around.
 */
#include <gtest/gtest.h>

#include "tests/engine/foundation/nlerror_of.h"

#include "engine/foundation/nltypes.h"

namespace {

class TTypeDecl : public TNoltManagingDeclaration {
  using TNoltManagingDeclaration::TNoltManagingDeclaration;
};
class TVarDecl : public TNoltDeclaration {
  using TNoltDeclaration::TNoltDeclaration;
};

// Both collections must answer lookups the same way.
class NlDeclarationList : public testing::TestWithParam<bool> {
protected:
  TNoltDeclarationList* NewList() {
    // A true parameter gives a dictionary with 16 buckets, and null selects the plain collection.
    // The final true makes the list own its declarations, which the tests depend on because they
    // create them with new and rarely delete them.
    return new TNoltDeclarationList(GetParam() ? new TNoltDeclCollectionDict(16) : nullptr, true);
  }
};

TEST_P(NlDeclarationList, LookupIsAsciiCaseInsensitive) {
  std::unique_ptr<TNoltDeclarationList> list(NewList());
  new TVarDecl("FOO", nullptr, list.get());
  // The bytes C3 A9 are a lower-case e with acute in UTF-8, and C3 89 is its upper-case form.
  // Folding touches the letters c, a and f but must leave these bytes alone, in hashing as well as
  // in comparison.
  new TVarDecl("caf\xc3\xa9", nullptr, list.get());
  EXPECT_NE(list->Get("Foo", cpNone), nullptr);
  EXPECT_NE(list->Get("CAF\xc3\xa9", cpNone), nullptr);
  EXPECT_EQ(list->Get("CAF\xc3\x89", cpNone), nullptr);  // non-ASCII letters compare exactly
  EXPECT_EQ(list->Get("", cpNone), nullptr);
  EXPECT_EQ(list->getCount(), 2);
}

TEST_P(NlDeclarationList, RenameRefilesTheDeclaration) {
  std::unique_ptr<TNoltDeclarationList> list(NewList());
  auto* decl = new TVarDecl("Alpha", nullptr, list.get());
  // The name is the lookup key, so renaming a filed declaration has to refile it; otherwise a
  // hashed list would go on searching the bucket of the old name.
  decl->setName("Omega");
  EXPECT_EQ(list->Get("alpha", cpNone), nullptr);
  EXPECT_EQ(list->Get("OMEGA", cpNone), decl);
  // The old and new names are equal under case folding, yet the new spelling must still be stored
  // and the declaration must stay findable.
  decl->setName("OMEGA");
  EXPECT_EQ(decl->Name(), "OMEGA");
  EXPECT_EQ(list->Get("omega", cpNone), decl);
}

TEST_P(NlDeclarationList, ParentSearchModes) {
  // Locals are destroyed in reverse order, so list goes first, then parent, then grand, and no
  // list outlives the one its Parent points to.
  std::unique_ptr<TNoltDeclarationList> grand(NewList()), parent(NewList()), list(NewList());
  parent->Parent = grand.get();
  list->Parent = parent.get();
  auto* inParent = new TVarDecl("p", nullptr, parent.get());
  auto* inGrand = new TVarDecl("g", nullptr, grand.get());
  // cpNone looks in the list itself, cpOneLevel adds the direct parent, and cpAll follows the
  // whole Parent chain. So "g", two levels up, is found with cpAll and missed with cpOneLevel.
  EXPECT_EQ(list->Get("p", cpOneLevel), inParent);
  EXPECT_EQ(list->Get("g", cpOneLevel), nullptr);
  EXPECT_EQ(list->Get("g", cpAll), inGrand);
  EXPECT_EQ(list->Get("p", cpNone), nullptr);
  EXPECT_TRUE(list->HasSubDeclaration(inParent, cpOneLevel));
  EXPECT_FALSE(list->HasSubDeclaration(inGrand, cpOneLevel));
  EXPECT_TRUE(list->HasSubDeclaration(inGrand, cpAll));
  // The total runs over the chain: none in list, one in parent and one in grand.
  EXPECT_EQ(list->getTotalCount(), 2);

  // A class match nearby hides the parents' matches.
  new TVarDecl("g2", nullptr, grand.get());
  // The list holds no TVarDecl yet, so the search moves up to parent, finds "p" and stops there.
  // The two matches in grand are left out, giving 1 and not 3.
  EXPECT_EQ(list->GetByClass<TVarDecl>(cpAll).size(), 1u);
  auto* own = new TVarDecl("own", nullptr, list.get());
  EXPECT_EQ(list->GetByClass<TVarDecl>(cpAll), std::vector<TVarDecl*>{own});
  // The name matches but the class does not, so the typed lookup answers null instead of a wrongly
  // cast pointer.
  EXPECT_EQ(list->Get<TTypeDecl>("own", cpAll), nullptr);
  EXPECT_EQ(list->Get<TVarDecl>("own", cpAll), own);
}

TEST_P(NlDeclarationList, MembershipFollowsTheDeclaration) {
  std::unique_ptr<TNoltDeclarationList> a(NewList()), b(NewList());
  auto* decl = new TVarDecl("x", nullptr, a.get());
  // Adding to b also takes the declaration out of a. Both lists own their contents, so staying in
  // both would free it twice.
  b->addDeclaration(decl);
  EXPECT_EQ(decl->List(), b.get());
  EXPECT_EQ(a->getCount(), 0);
  EXPECT_EQ(b->getCount(), 1);

  // This has the same name as the filed declaration but is another object, and it lives on the
  // stack. Delete must therefore match by identity, and freeing it would corrupt memory.
  TVarDecl stranger("x");
  b->Delete(&stranger, true);  // not in the list: nothing, not even freed
  EXPECT_EQ(b->getCount(), 1);

  // Without leaving b here, the declaration would be freed again when b is destroyed.
  delete decl;  // leaves its list
  EXPECT_EQ(b->getCount(), 0);
  EXPECT_EQ(b->Get("x", cpNone), nullptr);
}

INSTANTIATE_TEST_SUITE_P(PlainAndHashed, NlDeclarationList, testing::Bool());

TEST(NlDeclarations, OrderAfterDeleteAndDictionaryRefusals) {
  TNoltDeclarationList plain;
  TNoltDeclaration* d[4];
  for (int i = 0; i < 4; ++i) d[i] = new TVarDecl("d" + std::to_string(i), nullptr, &plain);
  plain.Delete(d[1], true);
  EXPECT_EQ(plain.ExportToArray(), (TNoltDeclArray{d[0], d[2], d[3]}));
  // The plain collection closes the gap and keeps the order, so d3 moves from index 3 to 2. An
  // index past the end yields null and no error.
  EXPECT_EQ(plain.IndexOf(d[3]), 2);
  EXPECT_EQ(plain.getItem(5), nullptr);

  // One bucket: a delete moves the bucket's last declaration into the gap.
  TNoltDeclarationList hashed(new TNoltDeclCollectionDict(1), true);
  for (int i = 0; i < 4; ++i) d[i] = new TVarDecl("d" + std::to_string(i), nullptr, &hashed);
  hashed.Delete(d[1], true);
  EXPECT_EQ(hashed.ExportToArray(), (TNoltDeclArray{d[0], d[3], d[2]}));
  // A position means little in a dictionary, where a delete may reorder a bucket, so access by
  // index raises instead of answering.
  EXPECT_EQ(ErrorOf([&] { hashed.getItem(0); }), "Invalid operation (getItem) on dictionary");
  EXPECT_EQ(ErrorOf([&] { hashed.IndexOf(d[0]); }), "Invalid operation (IndexOf) on dictionary");
}

TEST(NlDeclarations, ManagingDeclarationsOwnAndShareMembers) {
  TNoltDeclarationList list;
  auto* base = new TTypeDecl("TBase", nullptr, &list);
  auto* derived = new TTypeDecl("TDerived", nullptr, &list);
  base->addSubDeclaration(new TVarDecl("Field"));
  // Inheriting without the second argument links the members of base one level up: "field" is
  // found with cpOneLevel but is not among derived's own members.
  derived->inheritManagedDecls(base);
  EXPECT_TRUE(derived->HasSubDeclaration("field", cpOneLevel));
  EXPECT_FALSE(derived->HasSubDeclaration("field", cpNone));

  auto* alias = new TTypeDecl("TAlias", nullptr, &list);
  // With true the alias uses the very same list object as base and must not free it, which
  // FreeManagedDecls reports.
  alias->inheritManagedDecls(base, true);
  EXPECT_EQ(alias->ManagedDecls(), base->ManagedDecls());
  EXPECT_FALSE(alias->FreeManagedDecls());

  // Members first, then owners; the shared list is freed once, by its owner.
  list.Delete(alias, true);
  list.Clear();
  EXPECT_EQ(list.getCount(), 0);
}

TEST(NlDeclarations, DeleteByClassAndDetachOnClear) {
  // The list lives on the heap so that it can be deleted before the stack declarations go out of
  // scope. The false argument says it does not own them.
  auto* list = new TNoltDeclarationList(nullptr, false);
  TVarDecl v1("v1", nullptr, list), v2("v2", nullptr, list);
  TTypeDecl t("t", nullptr, list);
  // False removes the declarations without freeing them, which is required because v1 and v2 are
  // stack objects.
  list->DeleteByClass<TVarDecl>(false);
  EXPECT_EQ(list->getCount(), 1);
  EXPECT_EQ(v1.List(), nullptr);
  delete list;  // does not own t: t survives and no longer points at the list
  EXPECT_EQ(t.List(), nullptr);
}

TEST(NlDeclarations, HintsReportInFixedOrder) {
  TDocPos at{4, 2, "h.tavik"};
  TVarDecl decl("Old", &at);
  EXPECT_EQ(decl.getDocPos(), at);
  EXPECT_EQ(decl.Used, 2);
  decl.addHint(dhUnimplemented);
  decl.addHint(dhDeprecated, "use New");
  decl.addHint(dhExperimental);
  decl.addHint(dhDeprecated);  // an empty message keeps the stored one
  std::vector<std::string> texts;
  decl.CheckHints([&](std::string_view fmt, TNoltFormatArgs args, const TDocPos& pos) {
    // The text is built inside the callback because format arguments view their texts and need not
    // stay valid after it returns.
    texts.push_back(FormatLocation(NoltFormat(fmt, args), pos));
  }, at);
  // The hints were added as unimplemented, deprecated, experimental, but they come out as
  // deprecated, experimental, unimplemented, so the order of adding has no effect.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "\"Old\" is deprecated: \"use New\" at line 4, column 2 in file \"h.tavik\"",
                       "\"Old\" is experimental at line 4, column 2 in file \"h.tavik\"",
                       "\"Old\" is unimplemented at line 4, column 2 in file \"h.tavik\""}));
  TVarDecl copy("Copy");
  copy.CopyHints(decl);
  EXPECT_TRUE(copy.Hints.Has(dhExperimental));
}

}  // namespace
