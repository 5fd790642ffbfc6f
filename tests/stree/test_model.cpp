// The data-type model's operations, called directly on a fresh run state.
#include <gtest/gtest.h>

#include <cstring>

#include "core/messages.h"
#include "core/utils.h"
#include "stree/settings.h"
#include "core/bridge.h"
#include "stree/engine.h"
#include "stree/model.h"
#include "support/model_dump.h"
#include "support/test_support.h"

namespace {

// Fixture for calling the model's operations without parsing any source. The types, options and
// warning mask are global, and tests change them without putting them back, so each test relies on
// the reset in SetUp.
class Model : public ::testing::Test {
protected:
    void SetUp() override
    {
        stree_reset_state();
        console_bridge::capture = &messages;
    }
    void TearDown() override
    {
        // The string is a member of the fixture and dies after this method, so the pointer to it
        // is dropped first.
        console_bridge::capture = nullptr;
        stree_free_state();
    }
    // The option is looked at when an operation runs, so call this before the operations that
    // should behave as for C++.
    void cplusplus() { option_word_a |= OPT_CPLUSPLUS; }
    std::string messages;
};

TEST_F(Model, InternCollapsesFindsAndOrsKinds)
{
    // Spaces between pointer stars are dropped before the name is stored, so "struct foo * *" and
    // "struct foo **" are one entry.
    TypeEntry *a = stree_intern_type("struct foo * *", TYPE_UNRESOLVED);
    EXPECT_STREQ(a->name, "struct foo **");
    EXPECT_EQ(a->definition->kind, TYPE_STRUCT);   // kind 1 takes the keyword's kind
    // Interning a known name returns the same entry and adds the new kind bits to the old ones.
    EXPECT_EQ(stree_intern_type("struct foo **", TYPE_HAS_BODY), a);
    EXPECT_EQ(a->definition->kind, TYPE_STRUCT | TYPE_HAS_BODY);
    EXPECT_EQ(stree_find_type("struct foo **"), a);
    EXPECT_EQ(type_entry_count, 1u);

    // An empty name is replaced by the placeholder, so an entry never has an empty name.
    TypeEntry *empty = stree_intern_type("", TYPE_UNRESOLVED);
    EXPECT_STREQ(empty->name, "<possible error?>");
    EXPECT_STREQ(nametab_intern_text(""), "<possible error?>");
    // Equal texts give the same pointer, so interned names can be compared by address.
    EXPECT_EQ(nametab_intern_text("count"), nametab_intern_text("count"));

    // Qualified names intern their unqualified form too, once.
    stree_intern_type("const char *", TYPE_UNRESOLVED);
    // Only one step is taken: "const char *" adds "const char", but that one does not add "char"
    // in turn.
    EXPECT_NE(stree_find_type("const char"), nullptr);
    EXPECT_EQ(stree_find_type("char"), nullptr);

    // The request flag forces a second entry of the same name.
    TypeEntry *b = stree_intern_type("struct foo **", TYPE_STRUCT | TYPE_FORCE_NEW);
    EXPECT_NE(a, b);
    // The flag is a request to the call only and must not stay in the stored kind.
    EXPECT_EQ(b->definition->kind & TYPE_FORCE_NEW, 0u);
}

TEST_F(Model, AliasesShareAndMergeMemberlessDefinitions)
{
    TypeEntry *real = stree_intern_type("struct real", TYPE_STRUCT);
    stree_add_member("int", "x", real, ACCESS_NONE, 0);
    // HANDLE is used as a member type before it is typedef'd.
    TypeEntry *zeta = stree_intern_type("class Zeta", TYPE_CLASS);
    TypeEntry *alpha = stree_intern_type("struct alpha", TYPE_STRUCT);
    // Adding a member interns its type text, so HANDLE gets an entry with a definition of its own
    // here. The struct alpha uses it twice, to show that a user is listed once.
    stree_add_member("HANDLE", "h", zeta, ACCESS_NONE, 0);
    stree_add_member("HANDLE", "g", alpha, ACCESS_NONE, 0);
    stree_add_member("HANDLE", "k", alpha, ACCESS_NONE, 0);
    TypeEntry *handle = stree_find_type("HANDLE");
    ASSERT_NE(handle, nullptr);
    TypeDefinition *old = handle->definition;
    ASSERT_NE(old, real->definition);

    // The entry that already exists is kept and returned; only its memberless definition gives way
    // to the target's, and the users recorded so far move over with it.
    EXPECT_EQ(stree_intern_type_alias("HANDLE", real), handle);
    EXPECT_EQ(handle->definition, real->definition);
    // One for "struct real" itself and one for HANDLE.
    EXPECT_EQ(real->definition->share_count, 2u);
    // Users in byte order, each once: 'class Zeta' before 'struct alpha'.
    TypeUserNode *u = real->definition->users;
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->user, zeta);
    ASSERT_NE(u->next, nullptr);
    EXPECT_EQ(u->next->user, alpha);
    EXPECT_EQ(u->next->next, nullptr);

    // A name that has members keeps its own definition.
    TypeEntry *other = stree_intern_type("struct other", TYPE_STRUCT);
    stree_add_member("long", "l", other, ACCESS_NONE, 0);
    EXPECT_EQ(stree_intern_type_alias("struct other", real), other);
    EXPECT_NE(other->definition, real->definition);

    // A new alias name shares the target's definition and counts it.
    TypeEntry *t = stree_intern_type_alias("T", real);
    EXPECT_EQ(t->definition, real->definition);
    EXPECT_EQ(t->status, TYPE_TYPEDEF);
    // T is the third sharer. The refused alias "struct other" was not counted.
    EXPECT_EQ(real->definition->share_count, 3u);
}

// Entries set up by hand (as the database reader does) are found by the
// merge's walk over the table; the first one in table order takes the
// target's place even with its typedef flag, the others keep theirs.
TEST_F(Model, MergeReachesEntriesMadeElsewhere)
{
    TypeEntry *target = stree_intern_type("struct t", TYPE_STRUCT);
    stree_add_member("int", "x", target, ACCESS_NONE, 0);
    target->definition->line = 7;
    auto *shared = static_cast<TypeDefinition *>(mem_calloc(sizeof(TypeDefinition)));
    // The count must match the three entries set up below, since the merge adds it to the
    // target's.
    shared->share_count = 3;
    shared->used = 1;
    TypeEntry *made[3];
    const char *names[] = {"N1", "N2", "N3"};
    for (int i = 0; i < 3; ++i) {
        // The entry has to go into the chain its name hashes to, or a lookup by name would miss
        // it.
        made[i] = stree_alloc_type_entry(&type_table[hash_name(names[i])]);
        made[i]->name = mem_strdup(names[i]);
        made[i]->definition = shared;
        made[i]->typedef_name = 1;
        // The lines are 100 to 102, so a 7 found afterwards can only have come from the target.
        made[i]->line = 100 + i;
    }
    // Merging the middle entry shows that the others are found through the definition they share,
    // not through the entry passed in.
    stree_merge_definition(made[1], target);
    int at_target_line = 0;
    for (TypeEntry *e : made) {
        EXPECT_EQ(e->definition, target->definition);
        at_target_line += e->line == 7;
    }
    // Which entry comes first depends on the hash values, so the test counts the moved entries and
    // does not name one.
    EXPECT_EQ(at_target_line, 1);
    // The target's own 1 plus the 3 of the merged definition.
    EXPECT_EQ(target->definition->share_count, 4u);
    // The mark of use was set only on the merged definition and must survive on the target.
    EXPECT_EQ(target->definition->used, 1u);
}

TEST_F(Model, PlainNameAliasesOfTaggedTypes)
{
    cplusplus();
    TypeEntry *foo = stree_intern_type("struct foo", TYPE_STRUCT);
    TypeEntry *plain = stree_add_plain_name_alias("struct foo", foo, TYPE_STRUCT);
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->name, "foo");
    // The plain name shares the definition but is not marked as a typedef.
    EXPECT_EQ(plain->status & TYPE_TYPEDEF, 0u);
    EXPECT_EQ(plain->definition, foo->definition);
    // A pointer type has no plain name to offer, so the answer is null and nothing is added.
    EXPECT_EQ(stree_add_plain_name_alias("struct foo *", foo, TYPE_STRUCT), nullptr);

    TypeEntry *bar = stree_intern_type("class EXPORT Bar", TYPE_CLASS);
    TypeEntry *p = stree_add_plain_name_alias("class EXPORT Bar", bar, TYPE_CLASS);
    EXPECT_STREQ(p->name, "Bar");
    // With an extra word between tag and name, the spelling without that word is entered too, so
    // both "Bar" and "class Bar" lead to the same definition.
    TypeEntry *tagged = stree_find_type("class Bar");
    ASSERT_NE(tagged, nullptr);
    EXPECT_EQ(tagged->definition, bar->definition);

    // For a name that is its own base word the tagged spelling is returned.
    TypeEntry *point = stree_intern_type("POINT", TYPE_STRUCT);
    TypeEntry *r = stree_add_plain_name_alias("POINT", point, TYPE_STRUCT);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, "struct POINT");
}

TEST_F(Model, MembersSettleConstructorsDestructorsAndMissingTypes)
{
    cplusplus();
    TypeEntry *foo = stree_intern_type("class Foo", TYPE_CLASS);
    // Each row gives a type text, a member name and the type it should end up with. An empty type
    // becomes the class itself only when the name is the class name, with or without ~, followed
    // by a parenthesis. "Fo(int)" has another name and "Foo" has no parenthesis, so both fall back
    // to "int".
    struct {
        const char *type;
        const char *name;
        const char *expected_type;
    } cases[] = {
        {"virtual", "~Foo()", "virtual [C++ destructor]"},
        {"", "Foo(int)", "class Foo"},
        {"virtual", "Foo()", "virtual class Foo"},
        {"", "~Foo()", "class Foo"},
        {"", "Fo(int)", "int"},
        {"", "Foo", "int"},
    };
    for (const auto &c : cases) {
        TypeMember *m = stree_add_member(c.type, c.name, foo, ACCESS_PUBLIC, 0);
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(m->member_type->name, c.expected_type) << c.name;
        EXPECT_STREQ(m->name, c.name);
        // The class and "int" are each the type of two members here, yet the value stays 1: it is
        // a mark, not a count.
        EXPECT_EQ(m->member_type->definition->used, 1u);
    }
    EXPECT_NE(messages.find("identifier 'Fo(int)' in 'class Foo' lacks type or storage class"),
              std::string::npos)
        << messages;
    // Without level-4 warnings the type is still "int", silently.
    messages.clear();
    warning_mask &= ~8u;
    stree_add_member("", "Bare", foo, ACCESS_PUBLIC, 0);
    EXPECT_EQ(messages.find("lacks type"), std::string::npos);
    // Without an owner nothing is added and the result is null.
    EXPECT_EQ(stree_add_member("int", "x", nullptr, 0, 0), nullptr);

    // No member is called "other", but two have the type "class Foo"; the one added first,
    // "Foo(int)", is returned.
    TypeMember *first = stree_find_or_add_member("class Foo", "other", foo, 0, 0);
    EXPECT_STREQ(first->name, "Foo(int)");   // found by its type text
}

TEST_F(Model, BaseClassesResolveTheSpellingThatExists)
{
    TypeEntry *base = stree_intern_type("struct Base", TYPE_STRUCT);
    TypeEntry *d = stree_intern_type("class D", TYPE_CLASS);
    // The texts carry the access words in front of the name. "public Base" is there twice to test
    // that duplicates are dropped.
    pending_base_names = {"public Base", "virtual protected Other", "Bare", "public Base"};
    stree_resolve_base_classes(d);
    EXPECT_TRUE(pending_base_names.empty());
    BaseClassNode *b = d->definition->bases;
    ASSERT_NE(b, nullptr);
    // The text has no tag, and the existing "struct Base" is preferred to making a new "class
    // Base". Names without any entry get the class spelling, as "class Other" does below.
    EXPECT_EQ(b->base, base);
    EXPECT_STREQ(b->access, "public");
    ASSERT_NE(b->next, nullptr);
    EXPECT_STREQ(b->next->base->name, "class Other");
    EXPECT_STREQ(b->next->access, "virtual protected");
    EXPECT_EQ(b->next->base->definition->kind, TYPE_CLASS);
    ASSERT_NE(b->next->next, nullptr);
    EXPECT_STREQ(b->next->next->base->name, "class Bare");
    // With no access words the text is empty, not null.
    EXPECT_STREQ(b->next->next->access, "");
    EXPECT_EQ(b->next->next->next, nullptr);   // each base once

    // A pointer or a qualified type cannot be a base class, so both are refused with null.
    EXPECT_EQ(stree_add_base_class(d, "class X *", "public"), nullptr);
    EXPECT_EQ(stree_add_base_class(d, "const X", "public"), nullptr);

    TypeEntry *sorted[] = {base, d};
    stree_fill_derived_lists(sorted, 2);
    // The second call must not list D again under its base.
    stree_fill_derived_lists(sorted, 2);
    ASSERT_NE(base->definition->derived, nullptr);
    EXPECT_EQ(base->definition->derived->entry, d);
    EXPECT_EQ(base->definition->derived->next, nullptr);
}

TEST_F(Model, NameTestsAndHelpers)
{
    // The trailing space matters: "static" is a qualifier only, while "static " also counts as a
    // pointer or pseudo name. Words such as "virtual" and "friend" count only with the C++ option
    // on.
    struct {
        const char *text;
        bool qualifier_c, qualifier_cpp, pointer_c, pointer_cpp;
    } names[] = {
        {"static", true, true, false, false},
        {"static ", true, true, true, true},
        {"const char", true, true, false, false},
        {"unsigned const int", true, true, false, false},
        {"[enum]", true, true, true, true},
        {"char *", false, false, true, true},
        {"X &", false, false, true, true},
        {"virtual", false, true, false, false},
        {"virtual ", false, true, false, true},
        {"friend void", false, true, false, false},
        {"[C++ constructor]", false, true, false, true},
        {"struct foo", false, false, false, false},
    };
    // Every row is tested in both modes, setting the option each time. The loop leaves C++
    // switched on, and the checks after it run that way.
    for (const auto &n : names) {
        option_word_a &= ~OPT_CPLUSPLUS;
        EXPECT_EQ(stree_is_qualifier_name(n.text), n.qualifier_c) << n.text;
        EXPECT_EQ(stree_is_pointer_or_pseudo_name(n.text), n.pointer_c) << n.text;
        option_word_a |= OPT_CPLUSPLUS;
        EXPECT_EQ(stree_is_qualifier_name(n.text), n.qualifier_cpp) << n.text;
        EXPECT_EQ(stree_is_pointer_or_pseudo_name(n.text), n.pointer_cpp) << n.text;
    }
    // The last part must repeat the part just before it, optionally with ~ and empty parentheses.
    // "A::B::A" repeats the outer name only, "::Foo" has nothing before it, and "~B(int)" has an
    // argument.
    for (const char *yes : {"Foo::Foo", "Foo::~Foo()", "A::B::B", "A::B::~B()"})
        EXPECT_TRUE(stree_is_ctor_dtor_name(yes)) << yes;
    for (const char *no : {"Foo", "Foo::Bar", "Foo::Foox", "::Foo", "A::B::A", "A::B::~B(int)"})
        EXPECT_FALSE(stree_is_ctor_dtor_name(no)) << no;

    EXPECT_STREQ(stree_base_word("struct foo"), "foo");
    EXPECT_STREQ(stree_base_word("unsigned long"), "long");
    // Template arguments are cut off only when a word precedes the name; "vector<int>" alone comes
    // back whole.
    EXPECT_STREQ(stree_base_word("class vector<int>"), "vector");
    EXPECT_STREQ(stree_base_word("vector<int>"), "vector<int>");
    EXPECT_STREQ(stree_base_word("foo"), "foo");

    char a[] = "static const  char  * &";
    EXPECT_STREQ(stree_strip_qualifiers(a), "char");
    char b[] = "char";
    // Null means there was nothing to strip, so the caller must go on with its own text.
    EXPECT_EQ(stree_strip_qualifiers(b), nullptr);
    char c[] = "virtual inline friend X";
    EXPECT_STREQ(stree_strip_qualifiers(c), "X");

    EXPECT_EQ(stree_classify_keyword("struct foo", true), TYPE_STRUCT);
    EXPECT_EQ(stree_classify_keyword("interface I", true), TYPE_INTERFACE);
    // The keyword has to match as a whole word. With false as the second argument nothing may
    // follow it, so "enum" is accepted and "enum e" is not.
    EXPECT_EQ(stree_classify_keyword("structure", true), TYPE_UNRESOLVED);
    EXPECT_EQ(stree_classify_keyword("enum", false), TYPE_ENUM);
    EXPECT_EQ(stree_classify_keyword("enum e", false), TYPE_UNRESOLVED);

    TypeEntry *e = stree_intern_type("const struct foo", TYPE_UNRESOLVED);
    stree_set_name_kinds(e);
    // The tag is not at the start of "const struct foo", so it counts as contained and not as
    // prefix.
    EXPECT_EQ(e->prefix_kind, 0);
    EXPECT_EQ(e->contained_kind, NAME_KIND_STRUCT);
    TypeEntry *i = stree_intern_type("interface I", TYPE_INTERFACE);
    stree_set_name_kinds(i);
    EXPECT_EQ(i->prefix_kind, NAME_KIND_INTERFACE);
}

TEST_F(Model, FindDefinitionUnderTheMouse)
{
    TypeEntry *foo = stree_intern_type("struct foo", TYPE_STRUCT);
    foo->line = 12;
    std::string place = "untouched";
    uint32_t line = 99;
    // Counted from 0, "foo" covers columns 9 to 11, so 10 points into the name. The tagged name
    // "struct foo" is found although the mouse is on its second word only.
    EXPECT_EQ(engine_find_definition_at("  struct foo *p;", 10, place, line), foo);
    EXPECT_EQ(line, 12u);
    EXPECT_NE(place, "untouched");
    place = "untouched";
    // Column 8 is the blank after the semicolon. With no type there, the place text is left as it
    // was.
    EXPECT_EQ(engine_find_definition_at("  x = 1;  ", 8, place, line), nullptr);
    EXPECT_EQ(place, "untouched");
    cplusplus();
    // Only "struct foo" was interned, with no plain alias, so a bare "foo" finds nothing even in
    // C++ mode.
    EXPECT_EQ(engine_find_definition_at("foo f;", 1, place, line), nullptr);
}

// A type defined again at a place already listed is counted once; only new
// places give the warning.
TEST(ModelRun, RedefinitionPlacesCountedOnce)
{
    ScratchDir dir;
    write_file(dir.path() / "b.c", "struct foo { int a; };\n");
    write_file(dir.path() / "inc/h.h", "struct foo { int a; };\n");
    // The double include makes the parser meet the definition at h.h:1 twice, after the one in
    // b.c.
    write_file(dir.path() / "a.c", "#include \"h.h\"\n#include \"h.h\"\n");
    std::string messages;
    std::string dump = model_dump_after_run({"-N", "-Iinc", "b.c", "a.c"}, &messages);
    // The struct is read three times, but only two places count: b.c:1, which comes first, and
    // h.h:1.
    EXPECT_NE(dump.find("'struct foo' D2 b.c:1 status=MULTIPLE mcnt=2 also=h.h:1\n"),
              std::string::npos)
        << dump;
    size_t first = messages.find("data type 'struct foo' redefinition, first definition in <");
    ASSERT_NE(first, std::string::npos) << messages;
    // The word starts 23 characters into the message and ends before 40, so the search resumes
    // behind it and would find only a second warning.
    EXPECT_EQ(messages.find("redefinition", first + 40), std::string::npos) << messages;
    EXPECT_NE(messages.find("b.c, 1>"), std::string::npos) << messages;
}

} // namespace
