// Name lookup and scopes: keyfind's choices by scope and file, hiding entries
// from their chains, the ends of scopes with their warnings, and declarations
// over built-ins and other files' globals.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "driver/tables/opcode_table.h"
#include "tests/unit/frontend/symtab_fixture.h"

namespace {

// Names that share one bucket, found by search so the test does not depend on
// hand-computed hash values.
std::vector<std::string> names_in_one_bucket(size_t count) {
    std::map<int32_t, std::vector<std::string>> by_bucket;
    const std::string tail = "abcdefghijklmnopqrstuvwxyz0123456789_";
    // Tries up to 26 * 37 * 37 = 35594 four-character names and stops as soon as one bucket has
    // collected count of them. An empty result means that no bucket got that far.
    for (char first = 'a'; first <= 'z'; ++first)
        for (char second : tail)
            for (char third : tail) {
                std::string name{first, second, third, 'q'};
                std::vector<std::string>& names = by_bucket[hash_name(name)];
                names.push_back(name);
                if (names.size() == count) return names;
            }
    return {};
}

// Lists a bucket from its head, so the entry linked last comes first. The walk ends at symbol 0,
// which stands for no entry.
std::vector<symbol_t> chain_of(int32_t bucket) {
    std::vector<symbol_t> chain;
    for (symbol_t s = compiler.symbols.name_buckets[bucket]; s != 0; s = entry_of(s).bucket_next) chain.push_back(s);
    return chain;
}

// ---- plain names ---------------------------------------------------------------------

TEST_F(SymtabTest, KeywordsAndBuiltinsComeBackAsTheirOwnTokens) {
    // The expected symbols are fixed positions in the table the fixture builds, so a change in the
    // order of the keywords or built-ins shows up here.
    struct Case {
        const char* word;
        int32_t kind;
        symbol_t sym;
    } cases[] = {
        {"if", KW_IF, 5},           {"xor", KW_XOR, 29},           {"length", TK_FUNC_NAME, 30},
        {"puts", TK_PROC_NAME, 31}, {"integer", TK_TYPE_NAME, 32}, {"abs", TK_FUNC_NAME, 98},
    };
    for (const Case& c : cases) {
        token t = keyfind(c.word, -1);
        EXPECT_EQ(t.kind, c.kind) << c.word;
        EXPECT_EQ(t.sym, c.sym) << c.word;
    }
    EXPECT_EQ(compiler.symbols.symbol_table.size(), 99);  // nothing was made
}

TEST_F(SymtabTest, AnUndeclaredNameGetsOneEntryAtTheHeadOfItsBucket) {
    token t = keyfind("count", -1);
    EXPECT_EQ(t.kind, TK_VAR_NAME);
    // The fixture's table has 99 entries, so the first name that is not in it becomes symbol 100.
    EXPECT_EQ(t.sym, 100);
    const symtab_entry& e = entry_of(t.sym);
    EXPECT_EQ(e.scope, SCOPE_UNDECLARED);
    EXPECT_EQ(e.name, "count");
    EXPECT_EQ(compiler.symbols.name_buckets[e.bucket], t.sym);
    // The list collects globals of the name looked up; an undeclared name has none.
    EXPECT_TRUE(compiler.lookup.global_candidates.empty());
    EXPECT_EQ(keyfind("count", -1).sym, t.sym);  // found again, not made again
    EXPECT_EQ(compiler.symbols.symbol_table.size(), 100);
}

TEST_F(SymtabTest, NamesOfAnyLengthAreKeptWholeAndFoundAgain) {
    // Short names share the name store's blocks; long ones get blocks of their own.
    std::vector<symbol_t> made;
    std::vector<std::string> names;
    for (size_t length : {1, 7, 8, 9, 15, 16, 17, 16383, 16384, 16385, 70000}) {
        std::string name(length, 'n');
        // The different last letter keeps each name from being the beginning of a longer one, so a
        // lookup that compared just the front part would find the wrong entry.
        name.back() = 'e';
        names.push_back(name);
        made.push_back(find(name));
    }
    // The check waits until all names are stored, so it also notices when storing a later name
    // moved or damaged an earlier one.
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(entry_of(made[i]).name, names[i]) << names[i].size();
        EXPECT_EQ(entry_of(made[i]).name.size(), names[i].size());
        EXPECT_EQ(std::string(entry_of(made[i]).name.c_str()), names[i]);  // 0-terminated
        EXPECT_EQ(find(names[i]), made[i]) << names[i].size();
    }
}

TEST_F(SymtabTest, NamesAreCaseSensitive) {
    symbol_t lower = declare("total", SCOPE_FILE, MAIN);
    token upper = keyfind("Total", -1);
    EXPECT_NE(upper.sym, lower);
    EXPECT_EQ(entry_of(upper.sym).scope, SCOPE_UNDECLARED);
    // The built-in length is symbol 30. A capital letter makes another name, which must get an
    // entry of its own.
    EXPECT_NE(find("Length"), 30);
}

TEST_F(SymtabTest, APrivateShadowsAGlobalOfItsFileUntilTheRoutineEnds) {
    symbol_t global = declare("n", SCOPE_GLOBAL, MAIN);
    symbol_t r = begin_routine("f");
    symbol_t p = DeclarePrivate(find("n"), compiler.symbols.integer_type_sym, 0);
    // The count of parameters tells a parameter from a private variable when the scope ends: index
    // 0 is below 1, so n is a parameter.
    entry_of(r).arg_count = 1;
    EXPECT_NE(p, global);
    EXPECT_EQ(find("n"), p);
    ExitScope();
    // The test puts the current routine back itself, so that the lookup below is made from the top
    // level.
    compiler.symbols.current_routine = compiler.symbols.toplevel_routine;
    EXPECT_EQ(find("n"), global);
    EXPECT_EQ(entry_of(global).scope, SCOPE_GLOBAL);
}

TEST_F(SymtabTest, TwoFilesWithTheSameGlobalAreToldApartByWhatTheReaderIncludes) {
    enum Expect { FROM_A, FROM_B, AMBIGUOUS };
    struct Case {
        const char* what;
        int32_t reader;
        std::vector<int32_t> includes;
        Expect expect;
    } cases[] = {
        {"third file including only a", FILE_C, {FILE_A}, FROM_A},
        {"third file including only b", FILE_C, {FILE_B}, FROM_B},
        {"third file including a through b", FILE_C, {FILE_B, FILE_A}, AMBIGUOUS},
        {"third file including neither", FILE_C, {}, AMBIGUOUS},
        {"main file including a and an unrelated file", MAIN, {FILE_A, FILE_C}, FROM_A},
        {"a itself", FILE_A, {}, FROM_A},
        {"b itself, which includes a", FILE_B, {FILE_A}, FROM_B},
    };
    // The reader's own global comes first, even if the file also includes another one. Otherwise
    // exactly one visible file must have the name. With both visible, or neither, nothing decides
    // between them and the result is ambiguous.
    for (const Case& c : cases) {
        // Building the tables anew removes the two globals of the case before; left in place, they
        // would add to the candidates.
        SetUp();
        symbol_t xa = declare("x", SCOPE_GLOBAL, FILE_A);
        symbol_t xb = declare("x", SCOPE_GLOBAL, FILE_B);
        compiler.lookup.visible_files[static_cast<size_t>(c.reader)] = c.includes;
        compiler.source.active_file = c.reader;
        token t = keyfind("x", -1);
        switch (c.expect) {
        case FROM_A: EXPECT_EQ(t.sym, xa) << c.what; break;
        case FROM_B: EXPECT_EQ(t.sym, xb) << c.what; break;
        case AMBIGUOUS:
            EXPECT_EQ(t.kind, TK_VAR_NAME) << c.what;
            // An ambiguous name does not come back as one of the two globals but as an entry of
            // the reader's file with a scope of its own. The globals it might mean stay in
            // global_candidates.
            EXPECT_EQ(entry_of(t.sym).scope, SCOPE_AMBIGUOUS) << c.what;
            EXPECT_EQ(entry_of(t.sym).decl_file, c.reader) << c.what;
            EXPECT_EQ(compiler.lookup.global_candidates.size(), 2u) << c.what;
            break;
        }
    }
}

TEST_F(SymtabTest, TheOnlyGlobalOfItsNameIsFoundWithoutAnyInclude) {
    symbol_t g = declare("shared", SCOPE_GLOBAL, FILE_B, TK_FUNC_NAME);
    compiler.source.active_file = FILE_C;  // sees nothing
    token t = keyfind("shared", -1);
    EXPECT_EQ(t.sym, g);
    EXPECT_EQ(t.kind, TK_FUNC_NAME);
    EXPECT_EQ(compiler.lookup.global_candidates, std::vector<symbol_t>{g});
}

TEST_F(SymtabTest, AProgramGlobalOverridesABuiltinInEveryFile) {
    symbol_t mine = declare("length", SCOPE_GLOBAL, FILE_A, TK_FUNC_NAME);
    EXPECT_NE(mine, 30);
    // None of these files is given an include here, so the override does not depend on seeing file
    // a.
    for (int32_t reader : {MAIN, FILE_A, FILE_B}) {
        compiler.source.active_file = reader;
        EXPECT_EQ(find("length"), mine) << "file " << reader;
    }
    // The built-in entry itself is untouched.
    EXPECT_EQ(entry_of(30).scope, SCOPE_BUILTIN);
    // The built-in keeps its operation, so the name has two entries and the lookup prefers the
    // program's.
    EXPECT_EQ(entry_of(30).routine().builtin_op, LENGTH);
}

TEST_F(SymtabTest, AFileLocalNameOfAnotherFileIsNotSeen) {
    symbol_t local = declare("hidden", SCOPE_FILE, FILE_A);
    symbol_t local_length = declare("length", SCOPE_FILE, FILE_A, TK_FUNC_NAME);
    compiler.source.active_file = MAIN;
    symbol_t seen = find("hidden");
    EXPECT_NE(seen, local);
    EXPECT_EQ(entry_of(seen).scope, SCOPE_UNDECLARED);
    // Two entries named length are linked at this moment. The lookup must pass over the one local
    // to file a and go on to the built-in.
    EXPECT_EQ(find("length"), 30);  // the built-in, not a's local one
    compiler.source.active_file = FILE_A;
    EXPECT_EQ(find("length"), local_length);
}

TEST_F(SymtabTest, ANamespaceFindsOnlyGlobalsOfItsFile) {
    symbol_t g = declare("api", SCOPE_GLOBAL, FILE_A, TK_PROC_NAME);
    declare("api", SCOPE_GLOBAL, FILE_B, TK_PROC_NAME);
    symbol_t local = declare("inner", SCOPE_FILE, FILE_A);
    compiler.source.active_file = MAIN;
    // The second argument is the number of the file to search, where -1 would ask for a plain
    // name. The api of file b does not make the result ambiguous, because it is outside that file.
    EXPECT_EQ(keyfind("api", FILE_A).sym, g);
    EXPECT_EQ(keyfind("api", FILE_A).kind, TK_PROC_NAME);

    token t = keyfind("inner", FILE_A);
    // A file-local name is not reached through a namespace, even when it is in the right file. The
    // lookup makes an undeclared entry instead.
    EXPECT_NE(t.sym, local);
    EXPECT_EQ(entry_of(t.sym).scope, SCOPE_UNDECLARED);

    token builtin = keyfind("puts", FILE_A);  // a built-in is never found through a namespace
    EXPECT_EQ(builtin.kind, TK_VAR_NAME);
    EXPECT_EQ(entry_of(builtin.sym).scope, SCOPE_UNDECLARED);
}

// ---- chains -------------------------------------------------------------------------------

TEST_F(SymtabTest, HideUnlinksAnEntryWhereverItStands) {
    std::vector<std::string> names = names_in_one_bucket(3);
    ASSERT_EQ(names.size(), 3u);
    // Index 2 is the newest name and stands before the other two, index 1 stands between them, and
    // index 0 comes after both, so unlinking is tried at each place.
    for (size_t which = 0; which < 3; ++which) {
        SetUp();
        symbol_t made[3];
        for (size_t i = 0; i < 3; ++i) made[i] = declare(names[i], SCOPE_FILE, MAIN);
        int32_t bucket = entry_of(made[0]).bucket;
        std::vector<symbol_t> before = chain_of(bucket);  // newest first: made[2], made[1], made[0], ...
        symbol_t gone = made[which];
        // Saved before the call, because the test also checks that hiding leaves this field of the
        // removed entry alone.
        symbol_t kept_next = entry_of(gone).bucket_next;
        Hide(gone);
        std::vector<symbol_t> expected;
        for (symbol_t s : before)
            if (s != gone) expected.push_back(s);
        EXPECT_EQ(chain_of(bucket), expected) << "hiding " << names[which];
        EXPECT_EQ(entry_of(gone).bucket_next, kept_next);  // the entry keeps its fields
        Hide(gone);                                      // not in its chain: left alone
        EXPECT_EQ(chain_of(bucket), expected);
    }
}

TEST_F(SymtabTest, HideLeavesEntriesOfNoBucketAlone) {
    // Real buckets are numbered from 1, which is why the array has one element more than the
    // bucket count. Bucket 0 marks an entry that is in no chain, so neither hiding nor linking may
    // touch an array element for it.
    std::array<symbol_t, NAME_BUCKET_COUNT + 1> before = compiler.symbols.name_buckets;
    Hide(4);  // "_call_back_", bucket 0
    Hide(1);  // a call-back temporary
    Hide(NewIntSym(3));
    LinkAtHead(4);
    EXPECT_EQ(compiler.symbols.name_buckets, before);
}

TEST_F(SymtabTest, AConstantTakenOutOfItsBucketAndPutBackKeepsTheOthers) {
    // A constant's own value expression must not see it: it leaves its chain
    // for the expression and comes back at the head. Its neighbours, declared
    // after it, stand before it in the chain and must all stay reachable.
    std::vector<std::string> names = names_in_one_bucket(3);
    symbol_t constant = declare(names[0], SCOPE_FILE, MAIN);
    symbol_t second = declare(names[1], SCOPE_FILE, MAIN);
    symbol_t third = declare(names[2], SCOPE_FILE, MAIN);
    entry_of(constant).storage = STORAGE_CONSTANT;
    int32_t bucket = entry_of(constant).bucket;
    // Makes sure the constant is not the head. Taking out the head changes just the array element,
    // while this test is about an entry with neighbours before it.
    ASSERT_NE(compiler.symbols.name_buckets[bucket], constant);

    Hide(constant);
    EXPECT_EQ(find(names[1]), second);
    EXPECT_EQ(find(names[2]), third);
    for (symbol_t s : chain_of(bucket)) EXPECT_NE(s, constant);

    LinkAtHead(constant);
    EXPECT_EQ(compiler.symbols.name_buckets[bucket], constant);
    EXPECT_EQ(find(names[0]), constant);
    EXPECT_EQ(find(names[1]), second);
    EXPECT_EQ(find(names[2]), third);
    EXPECT_EQ(compiler.symbols.symbol_table.size(), third);  // no lookup had to make an entry
}

// keyfind walks only the linked entries of the word's own name, through the
// name index; they must be exactly the entries of that name along the bucket
// chain, in chain order, after any mix of lookups, hiding entries, hidden
// entries linked again and new entries in front of old ones.
TEST_F(SymtabTest, TheNameIndexFollowsTheBucketChainsThroughEveryChange) {
    // Six names crowd one bucket, and the four others add built-ins, a keyword and ordinary names,
    // so that chains hold several names and several entries of one name.
    std::vector<std::string> names = names_in_one_bucket(6);
    for (const char* other : {"length", "x", "count", "if"}) names.push_back(other);
    std::vector<symbol_t> made;
    auto check_index = [&](int step) {
        for (const std::string& name : names) {
            std::vector<symbol_t> along_chain;
            for (symbol_t s : chain_of(hash_name(name)))
                if (entry_of(s).name == name) along_chain.push_back(s);
            std::vector<symbol_t> in_index;
            // The record can be missing for a name that has not been stored so far; the index list
            // then stays empty and must match an empty chain.
            if (const name_record* r = compiler.symbols.names.find(name, name_hash(name)))
                for (symbol_t s = r->first_linked; s != 0 && in_index.size() <= along_chain.size();
                     s = entry_of(s).name_next)
                    in_index.push_back(s);  // one more than the chain's is enough to fail
            ASSERT_EQ(in_index, along_chain) << name << " after step " << step;
        }
    };
    // The fixed start value makes the sequence of steps the same in each run, so the step number
    // in a failure can be reproduced.
    uint32_t random = 16;
    auto next = [&random](size_t n) {
        // The low bits of such a generator repeat after few steps, so the lowest eight are shifted
        // out before the remainder is taken.
        random = random * 1103515245u + 12345u;
        return static_cast<size_t>((random >> 8) % n);
    };
    for (int step = 0; step < 2000; ++step) {
        const std::string& name = names[next(names.size())];
        switch (next(5)) {
        case 0: made.push_back(find(name)); break;
        case 1: made.push_back(NewHidingEntry(find(name), 0, SCOPE_ROUTINE, TK_VAR_NAME, 0)); break;
        case 2:
            // made can hold the same symbol twice, or one that is already hidden, so hiding and
            // linking are also tried on entries in the wrong state. The check for empty is needed
            // because next(0) would divide by zero.
            if (!made.empty()) Hide(made[next(made.size())]);
            break;
        case 3:
            if (!made.empty()) LinkAtHead(made[next(made.size())]);
            break;
        default: {
            // A global of one of the files, as a declaration makes it (a
            // built-in or another file's global is hidden by a new entry).
            compiler.source.active_file = static_cast<int32_t>(1 + next(4));
            // The entry found may belong to a built-in or to another file, so the scope is set on
            // the entry DeclarationEntry returns and not on the one found.
            symbol_t s = DeclarationEntry(find(name), TK_VAR_NAME);
            entry_of(s).scope = SCOPE_GLOBAL;
            made.push_back(s);
            // The lookups of the other steps are made from the main file.
            compiler.source.active_file = MAIN;
            break;
        }
        }
        check_index(step);
        // A failed ASSERT inside check_index leaves just the lambda, so the loop has to stop
        // itself.
        if (HasFatalFailure()) return;
    }
}

TEST_F(SymtabTest, LinkingAnEntryAlreadyInItsChainMovesItInsteadOfLooping) {
    std::vector<std::string> names = names_in_one_bucket(2);
    symbol_t older = declare(names[0], SCOPE_FILE, MAIN);
    symbol_t newer = declare(names[1], SCOPE_FILE, MAIN);
    int32_t bucket = entry_of(older).bucket;
    // Linking the head in front of itself without taking it out first would make it its own
    // successor, and a walk along the chain would not end.
    LinkAtHead(newer);  // already the head
    LinkAtHead(older);
    std::vector<symbol_t> chain = chain_of(bucket);
    ASSERT_GE(chain.size(), 2u);
    EXPECT_EQ(chain[0], older);
    EXPECT_EQ(chain[1], newer);
}

// ---- warnings about unused names ------------------------------------------------------------

TEST_F(SymtabTest, WarnUnusedNamesTheKindAndTheProblem) {
    struct Case {
        int32_t scope;
        int32_t storage;
        int32_t usage;
        int32_t private_index;  // the routine has one parameter
        const char* warning;    // nullptr: none
    } cases[] = {
        {SCOPE_FILE, STORAGE_CONSTANT, WAS_WRITTEN, 0, "local constant v in main.qvw is not used"},
        {SCOPE_FILE, STORAGE_CONSTANT, WAS_READ | WAS_WRITTEN, 0, nullptr},
        {SCOPE_FILE, STORAGE_VARIABLE, 0, 0, "local variable v in main.qvw is not used"},
        {SCOPE_FILE, STORAGE_VARIABLE, WAS_WRITTEN, 0, nullptr},
        {SCOPE_FILE, STORAGE_VARIABLE, WAS_READ, 0, "local variable v in main.qvw is never assigned a value"},
        {SCOPE_ROUTINE, STORAGE_VARIABLE, 0, 0, "parameter v in f() in main.qvw is not used"},
        // A parameter is assigned by every call (its declaration marks it
        // written), so one that is never read is not reported.
        {SCOPE_ROUTINE, STORAGE_VARIABLE, WAS_WRITTEN, 0, nullptr},
        {SCOPE_ROUTINE, STORAGE_VARIABLE, 0, 1, "private variable v in f() in main.qvw is not used"},
        {SCOPE_ROUTINE, STORAGE_VARIABLE, WAS_READ, 1,
         "private variable v in f() in main.qvw is never assigned a value"},
        {SCOPE_ROUTINE, STORAGE_VARIABLE, WAS_WRITTEN, 1, nullptr},
        {SCOPE_ROUTINE, STORAGE_VARIABLE, WAS_READ | WAS_WRITTEN, 1, nullptr},
    };
    for (const Case& c : cases) {
        SetUp();
        symbol_t r = begin_routine("f");
        // With one parameter, private index 0 is reported as a parameter and index 1 as a private
        // variable.
        entry_of(r).arg_count = 1;
        symbol_t v = c.scope == SCOPE_FILE ? declare("v", SCOPE_FILE, MAIN)
                                           : DeclarePrivate(find("v"), compiler.symbols.object_type_sym, c.private_index);
        entry_of(v).storage = c.storage;
        entry_of(v).usage = c.usage;
        WarnUnused(v);
        if (c.warning == nullptr) {
            // The text after << is evaluated when the expectation has failed, which means the list
            // is not empty, so front() has an element to return.
            EXPECT_TRUE(compiler.errors.pending_warnings.empty()) << compiler.errors.pending_warnings.front();
        } else {
            ASSERT_EQ(compiler.errors.pending_warnings.size(), 1u) << c.warning;
            EXPECT_EQ(compiler.errors.pending_warnings[0], std::string("Warning: ") + c.warning + "\n");
        }
    }
}

TEST_F(SymtabTest, WarnUnusedNamesTheFileBeingRead) {
    compiler.source.active_file = FILE_B;  // "inc/b.e"
    symbol_t v = declare("lonely", SCOPE_FILE, FILE_B);
    WarnUnused(v);
    ASSERT_EQ(compiler.errors.pending_warnings.size(), 1u);
    // The warning shows the file's name without its directory: inc/b.e becomes b.e.
    EXPECT_EQ(compiler.errors.pending_warnings[0], "Warning: local variable lonely in b.e is not used\n");
}

TEST_F(SymtabTest, HideLocalsEndsTheFileLocalNamesOfTheFileBeingFinished) {
    symbol_t kept_global = declare("pub", SCOPE_GLOBAL, MAIN);
    compiler.source.active_file = FILE_A;
    compiler.symbols.file_base_entry = compiler.symbols.newest_entry;  // file a begins
    symbol_t var = declare("v", SCOPE_FILE, FILE_A);
    symbol_t routine = declare("helper", SCOPE_FILE, FILE_A, TK_PROC_NAME);
    symbol_t global = declare("g", SCOPE_GLOBAL, FILE_A);
    // With no use recorded, g would be reported if unused globals were.
    entry_of(global).usage = 0;
    HideLocals();
    // The search for a hidden name makes a new entry, so a different symbol shows that the old one
    // has left its chain.
    EXPECT_NE(find("v"), var);
    EXPECT_NE(find("helper"), routine);
    EXPECT_EQ(find("g"), global);
    EXPECT_EQ(find("pub"), kept_global);
    // Only the variable is reported: routines and globals are not.
    ASSERT_EQ(compiler.errors.pending_warnings.size(), 1u);
    EXPECT_EQ(compiler.errors.pending_warnings[0], "Warning: local variable v in a.e is not used\n");
}

TEST_F(SymtabTest, HideLocalsLeavesTheIncludersNamesAlone) {
    symbol_t main_local = declare("m", SCOPE_FILE, MAIN);
    compiler.source.active_file = FILE_A;
    // m was made before this base, so it lies outside the part of the creation chain that
    // HideLocals goes through for file a.
    compiler.symbols.file_base_entry = compiler.symbols.newest_entry;
    declare("a_local", SCOPE_FILE, FILE_A);
    HideLocals();
    // m is local to the main file, so it can be found again just from there.
    compiler.source.active_file = MAIN;
    EXPECT_EQ(find("m"), main_local);
}

TEST_F(SymtabTest, ExitScopeEndsParametersAndPrivatesAndStopsAtTheNextScope) {
    symbol_t outer = declare("p", SCOPE_FILE, MAIN);
    entry_of(outer).usage = WAS_READ | WAS_WRITTEN;
    symbol_t r = begin_routine("f");
    symbol_t p = DeclarePrivate(find("p"), compiler.symbols.integer_type_sym, 0);
    entry_of(p).usage = WAS_READ | WAS_WRITTEN;
    symbol_t q = DeclarePrivate(find("q"), compiler.symbols.integer_type_sym, 1);
    // q is read but not written, and its index 1 is not below the one parameter, so it is the one
    // name that must be reported when the routine ends.
    entry_of(q).usage = WAS_READ;
    entry_of(r).arg_count = 1;
    symbol_t loop = DeclareLoopVariable(find("i"), 2);
    Hide(loop);  // the loop ended
    symbol_t after = declare("later", SCOPE_FILE, MAIN);

    // The run after the routine is p, q, the loop variable and then later. The loop variable was
    // hidden before, so hiding it twice must do no harm, and the file-level entry later ends the
    // run.
    ExitScope();
    EXPECT_EQ(find("p"), outer);
    EXPECT_NE(find("q"), q);
    EXPECT_EQ(find("later"), after);  // beyond the routine's run: untouched
    ASSERT_EQ(compiler.errors.pending_warnings.size(), 1u);
    EXPECT_EQ(compiler.errors.pending_warnings[0], "Warning: private variable q in f() in main.qvw is never assigned a value\n");
}

// ---- declaring over existing names --------------------------------------------------------

TEST_F(SymtabTest, APrivateNamedLikeAnotherEntryHidesItWithoutChangingIt) {
    enum Kind { BUILTIN, OTHER_FILE_GLOBAL, FILE_LOCAL, UNDECLARED };
    struct Case {
        const char* name;
        Kind kind;
    } cases[] = {
        {"length", BUILTIN},    {"integer", BUILTIN},   {"g", OTHER_FILE_GLOBAL},
        {"loc", FILE_LOCAL},    {"fresh", UNDECLARED},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.kind == OTHER_FILE_GLOBAL) declare(c.name, SCOPE_GLOBAL, FILE_A);
        if (c.kind == FILE_LOCAL) declare(c.name, SCOPE_FILE, MAIN);
        symbol_t r = begin_routine("f");
        // The lookup comes after the routine has begun, so the entry it makes for an undeclared
        // name follows the routine on the creation chain, where the end of the scope will find it.
        symbol_t old = find(c.name);
        // A copy by value, since the entry itself is compared with it after the private has been
        // declared.
        symtab_entry before = entry_of(old);

        symbol_t p = DeclarePrivate(old, compiler.symbols.atom_type_sym, 0);
        entry_of(r).arg_count = 1;
        const symtab_entry& e = entry_of(p);
        EXPECT_EQ(e.scope, SCOPE_ROUTINE) << c.name;
        EXPECT_EQ(e.private_index, 0) << c.name;
        EXPECT_EQ(e.declared_type, compiler.symbols.atom_type_sym) << c.name;
        EXPECT_EQ(e.token_kind, TK_VAR_NAME) << c.name;
        EXPECT_EQ(e.decl_file, MAIN) << c.name;
        EXPECT_EQ(find(c.name), p) << c.name;
        EXPECT_EQ(entry_of(r).chain_next, p) << c.name;  // follows its routine on the creation chain

        if (c.kind == UNDECLARED) {
            EXPECT_EQ(p, old) << "an undeclared entry becomes the private itself";
            continue;
        }
        // For the other kinds the old entry must survive unchanged, because it becomes visible
        // again when the routine ends. That is why the private needs an entry of its own.
        EXPECT_NE(p, old) << c.name;
        EXPECT_EQ(entry_of(old).scope, before.scope) << c.name;
        EXPECT_EQ(entry_of(old).token_kind, before.token_kind) << c.name;
        EXPECT_EQ(entry_of(old).private_index, before.private_index) << c.name;
        EXPECT_EQ(entry_of(old).declared_type, before.declared_type) << c.name;

        // Marked as used, the private causes no warning when the scope ends.
        entry_of(p).usage = WAS_READ | WAS_WRITTEN;
        ExitScope();
        compiler.symbols.current_routine = compiler.symbols.toplevel_routine;
        EXPECT_EQ(find(c.name), old) << c.name << " is visible again after the routine";
    }
}

TEST_F(SymtabTest, APrivateDeclaredTwiceInOneRoutineIsARedefinition) {
    begin_routine("f");
    // Declared in the parent, so the child process starts with a already in the routine and its
    // own declaration is the second one.
    symbol_t a = DeclarePrivate(find("a"), compiler.symbols.integer_type_sym, 0);
    EXPECT_EXIT(
        {
            prepare_fatal_path();
            DeclarePrivate(find("a"), compiler.symbols.integer_type_sym, 1);
        },
        ::testing::ExitedWithCode(1), "attempt to redefine a");
    EXPECT_EQ(entry_of(a).scope, SCOPE_ROUTINE);
}

TEST_F(SymtabTest, ATopLevelLoopVariableHidesBuiltinsAndOtherFilesGlobals) {
    enum Kind { BUILTIN, OTHER_FILE_GLOBAL, UNDECLARED };
    struct Case {
        const char* name;
        Kind kind;
    } cases[] = {{"length", BUILTIN}, {"print", BUILTIN}, {"g", OTHER_FILE_GLOBAL}, {"i", UNDECLARED}};
    for (const Case& c : cases) {
        SetUp();
        if (c.kind == OTHER_FILE_GLOBAL) declare(c.name, SCOPE_GLOBAL, FILE_A, TK_FUNC_NAME);
        symbol_t old = find(c.name);
        symtab_entry before = entry_of(old);

        // No routine has been begun, so the variable gets the top-level loop scope.
        symbol_t v = DeclareLoopVariable(old, 0);
        EXPECT_EQ(entry_of(v).scope, SCOPE_TOPLEVEL_LOOP) << c.name;
        EXPECT_EQ(entry_of(v).declared_type, compiler.symbols.object_type_sym) << c.name;
        // A loop variable counts as read and written from the start, so it is not reported as
        // unused even if the loop's body does not mention it.
        EXPECT_EQ(entry_of(v).usage, WAS_READ | WAS_WRITTEN) << c.name;
        EXPECT_EQ(entry_of(v).token_kind, TK_VAR_NAME) << c.name;
        EXPECT_EQ(find(c.name), v) << c.name;

        Hide(v);  // the loop ends
        if (c.kind == UNDECLARED) {
            EXPECT_EQ(v, old);
            // The undeclared entry itself became the loop variable. Once it is hidden, the next
            // lookup has to make a new entry.
            EXPECT_NE(find(c.name), v);
            continue;
        }
        EXPECT_NE(v, old) << c.name;
        EXPECT_EQ(find(c.name), old) << c.name << " is usable again after the loop";
        EXPECT_EQ(entry_of(old).scope, before.scope) << c.name;
        EXPECT_EQ(entry_of(old).token_kind, before.token_kind) << c.name;
        EXPECT_EQ(entry_of(old).declared_type, before.declared_type) << c.name;
    }
}

TEST_F(SymtabTest, ATopLevelLoopVariableNamedLikeAVariableOfItsFileIsARedefinition) {
    symbol_t x = declare("x", SCOPE_FILE, MAIN);
    // A variable of the same file is not hidden as a built-in would be; the loop is refused with
    // an error, which ends the child process.
    EXPECT_EXIT(
        {
            prepare_fatal_path();
            DeclareLoopVariable(x, 0);
        },
        ::testing::ExitedWithCode(1), "attempt to redefine x");
}

TEST_F(SymtabTest, ALoopVariableInsideARoutineIsAPrivate) {
    begin_routine("f");
    symbol_t p = DeclarePrivate(find("p"), compiler.symbols.integer_type_sym, 0);
    // Inside a routine the loop variable takes the next private index, here 1 after p at 0. The
    // name length also shows that the built-in is hidden and not overwritten.
    symbol_t v = DeclareLoopVariable(find("length"), 1);
    EXPECT_NE(v, 30);
    EXPECT_EQ(entry_of(v).scope, SCOPE_ROUTINE_LOOP);
    EXPECT_EQ(entry_of(v).private_index, 1);
    EXPECT_EQ(entry_of(v).usage, WAS_READ | WAS_WRITTEN);
    // The variable directly follows p on the creation chain, so it belongs to the run of entries
    // that ends with the routine.
    EXPECT_EQ(entry_of(p).chain_next, v);
    EXPECT_EQ(entry_of(30).scope, SCOPE_BUILTIN);
    Hide(v);
    EXPECT_EQ(find("length"), 30);
}

TEST_F(SymtabTest, FileLevelDeclarationsOverBuiltinsAndOtherFilesGlobalsGetEntriesOfTheirOwn) {
    symbol_t other = declare("shared", SCOPE_GLOBAL, FILE_A);
    symbol_t mine = declare("shared", SCOPE_FILE, MAIN);
    EXPECT_NE(mine, other);
    EXPECT_EQ(entry_of(other).scope, SCOPE_GLOBAL);
    symbol_t routine = declare("print", SCOPE_FILE, MAIN, TK_PROC_NAME);
    // Symbol 34 + 4 is the built-in print in the fixture's table.
    EXPECT_NE(routine, 34 + 4);
    EXPECT_EQ(entry_of(34 + 4).scope, SCOPE_BUILTIN);
    EXPECT_EQ(find("print"), routine);
    compiler.source.active_file = FILE_B;
    EXPECT_EQ(find("print"), 34 + 4);  // a file-local redefinition stays in its file
    // The main file's own shared is local to it, so file b still finds the global of file a.
    EXPECT_EQ(find("shared"), other);
}

TEST_F(SymtabTest, AddRefRecordsEachSymbolOnceAndNeverTheRoutineItself) {
    symbol_t r = begin_routine("f");
    symbol_t x = declare("x", SCOPE_FILE, MAIN);
    add_ref({TK_VAR_NAME, x});
    add_ref({TK_VAR_NAME, x});
    // f is the current routine, so this is a reference to itself, as in a recursive call. It is
    // left out of the list and gives f no referrer.
    add_ref({TK_PROC_NAME, r});
    EXPECT_EQ(referrer_count(x), 1);
    EXPECT_EQ(entry_of(r).routine().referenced_syms, std::vector<symbol_t>{x});
    EXPECT_EQ(referrer_count(r), 0);
}

}  // namespace
