// The symbol table: numbering, entry shapes, the name hash, literal sharing,
// the integer cache and temporaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/tables/keyword_table.h"
#include "driver/tables/opcode_table.h"
#include "frontend/emitter.h"
#include "tests/unit/frontend/symtab_fixture.h"

namespace {

// ---- numbering ---------------------------------------------------------------------

TEST_F(SymtabTest, StartUpAndKeywordRowsTakeSymbolsOneToNinetyNine) {
    // Three temporaries, the call-back routine and 95 keyword rows make 99 entries, and symbols
    // are numbered from 1. A keyword row therefore has the symbol row + 4, the offset the
    // expectations below use.
    EXPECT_EQ(compiler.symbols.symbol_table.size(), 99);
    for (symbol_t s = 1; s <= 3; ++s) EXPECT_EQ(entry_of(s).field_count(), 5) << s;
    EXPECT_EQ(entry_of(4).name, "_call_back_");
    // The entry was made with hash 0, so it hangs in none of the buckets 1..NAME_BUCKET_COUNT that
    // the bucket test walks.
    EXPECT_EQ(entry_of(4).bucket, 0);
    for (int row = 1; row <= KEYWORD_ROW_COUNT; ++row) {
        const symtab_entry& e = entry_of(row + 4);
        EXPECT_EQ(e.name, keyword_row_at(row).name) << row;
        EXPECT_EQ(e.scope, keyword_row_at(row).scope) << row;
        EXPECT_EQ(e.token_kind, keyword_row_at(row).token_kind) << row;
        EXPECT_EQ(e.bucket, hash_name(e.name)) << row;
    }
    EXPECT_EQ(entry_of(5).name, "if");
    EXPECT_EQ(compiler.symbols.toplevel_routine, 99);
    EXPECT_EQ(entry_of(99).name, "_toplevel_");
    // Written as table row plus offset: row 31 gives symbol 35. Inserting or moving a keyword row
    // shifts these numbers and all the program's symbols after them.
    EXPECT_EQ(compiler.symbols.object_type_sym, 31 + 4);
    EXPECT_EQ(compiler.symbols.atom_type_sym, 43 + 4);
    EXPECT_EQ(compiler.symbols.integer_type_sym, 28 + 4);
    EXPECT_EQ(compiler.symbols.sequence_type_sym, 29 + 4);
    // Both marks rest on the last keyword entry, so the program's first entry is chained on behind
    // symbol 99.
    EXPECT_EQ(compiler.symbols.file_base_entry, 99);
    EXPECT_EQ(compiler.symbols.newest_entry, 99);
}

TEST_F(SymtabTest, EntryShapesOfKeywordsAndBuiltins) {
    // A plain keyword has the 14-field shape, while a routine such as puts below has 23 because it
    // also carries a routine record.
    const symtab_entry& kw = entry_of(5);  // if
    EXPECT_EQ(kw.field_count(), 14);
    EXPECT_EQ(kw.storage, STORAGE_VARIABLE);
    EXPECT_EQ(kw.set_depth_known, 0);
    EXPECT_EQ(kw.start_value, UNASSIGNED);

    const symtab_entry& puts = entry_of(27 + 4);
    EXPECT_EQ(puts.field_count(), 23);
    EXPECT_EQ(puts.routine().builtin_op, PUTS);
    EXPECT_EQ(puts.arg_count, 2);
    EXPECT_EQ(puts.routine().effect_bits, EFFECT_OUTSIDE);
    EXPECT_TRUE(puts.routine().referenced_syms.empty());

    // The top-level routine comes from a keyword row too, but builtin_op 0 shows that no opcode
    // stands behind it, and its effects begin as unknown instead of coming out as a known set like
    // those of puts.
    const symtab_entry& top = entry_of(compiler.symbols.toplevel_routine);
    EXPECT_EQ(top.field_count(), 23);
    EXPECT_EQ(top.routine().builtin_op, 0);
    EXPECT_EQ(top.routine().effect_bits, EFFECT_UNKNOWN);
}

TEST_F(SymtabTest, CreationChainRunsFromTheCallbackRoutineThroughTheKeywordRows) {
    // The loop stops at 98 because 99 is the tail, whose link must be 0.
    for (symbol_t s = 4; s < 99; ++s) EXPECT_EQ(entry_of(s).chain_next, s + 1) << s;
    EXPECT_EQ(entry_of(99).chain_next, 0);
    // Temporaries are not on the chain.
    EXPECT_EQ(entry_of(1).chain_next, 0);
    EXPECT_EQ(entry_of(3).chain_next, 0);
}

TEST_F(SymtabTest, FirstSymbolOfTheProgramIsOneHundred) {
    symbol_t first = NewEntry("x", 0, SCOPE_UNDECLARED, TK_VAR_NAME, hash_name("x"), 0, 0);
    EXPECT_EQ(first, 100);
    EXPECT_EQ(entry_of(99).chain_next, 100);
    EXPECT_EQ(compiler.symbols.newest_entry, 100);
    EXPECT_EQ(entry_of(100).decl_file, MAIN);
    // A temporary takes its number from the same table, so numbers on the creation chain can have
    // gaps: the next named entry would be 102, linked directly behind 100.
    EXPECT_EQ(tmp_alloc(), 101);
    EXPECT_EQ(compiler.symbols.newest_entry, 100);  // tmp_alloc entries stay off the creation chain
}

TEST_F(SymtabTest, KeywordRowsSitInTheirBucketsInRowOrder) {
    // InitSymTab appends at the tail, so along each chain the symbols rise.
    int chained = 0;
    for (int b = 1; b <= NAME_BUCKET_COUNT; ++b) {
        symbol_t previous = 0;
        for (symbol_t s = compiler.symbols.name_buckets[b]; s != 0; s = entry_of(s).bucket_next) {
            // Strictly rising numbers also mean that no symbol turns up twice on a chain. Starting
            // previous at 0 lets the first symbol of each bucket pass.
            EXPECT_GT(s, previous) << "bucket " << b;
            EXPECT_EQ(entry_of(s).bucket, b);
            previous = s;
            ++chained;
        }
    }
    // Together with the bucket check above, this count shows that each keyword row is reached
    // exactly once.
    EXPECT_EQ(chained, KEYWORD_ROW_COUNT);
}

// ---- hashing ----------------------------------------------------------------------

TEST(HashName, BucketsOfTheKnownExamples) {
    // The expected buckets are written out as numbers, so a changed formula fails here. The
    // start-up test would not notice, since it computes its expected side with hash_name as well.
    struct Case {
        const char* name;
        int32_t bucket;
    } cases[] = {
        {"if", 286}, {"puts", 1717}, {"integer", 1275}, {"_toplevel_", 1021}, {"x", 917}, {"abc", 275},
    };
    for (const Case& c : cases) EXPECT_EQ(hash_name(c.name), c.bucket) << c.name;
}

TEST(HashName, ReadsOnlyLengthAndTheFirstThreeAndLastCharacters) {
    // Both names have seven characters, begin with abc and end in q, so the differing middle is
    // not seen. Such names share a bucket and must be told apart by comparing the text.
    EXPECT_EQ(hash_name("abcXYZq"), hash_name("abcdefq"));
    EXPECT_NE(hash_name("abcdefq"), hash_name("abcdefr"));
    EXPECT_NE(hash_name("abq"), hash_name("acq"));  // the second character counts from 3 on
    // Names with fewer characters than the hash reads, and a very long one, must still land in
    // 1..NAME_BUCKET_COUNT, because the result serves as an index into name_buckets.
    for (const char* name : {"a", "zz", "zzz", "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"}) {
        int32_t b = hash_name(name);
        EXPECT_GE(b, 1);
        EXPECT_LE(b, NAME_BUCKET_COUNT);
    }
}

// ---- redefinition ----------------------------------------------------------------------

TEST_F(SymtabTest, DefinedYetAllowsOtherFilesBuiltinsAndUndeclaredNames) {
    symbol_t a = declare("x", SCOPE_FILE, FILE_A);
    // These calls carry no expectation: a refused name ends the process with exit code 1, as the
    // next test shows, so coming back is the pass. declare has restored the active file to MAIN,
    // which is why x of FILE_A counts as another file's name.
    DefinedYet(a);                         // declared in another file than the one read
    DefinedYet(find("length"));            // a built-in may be redefined
    DefinedYet(find("fresh"));             // undeclared
    symbol_t g1 = declare("g", SCOPE_GLOBAL, FILE_A);
    symbol_t g2 = declare("g", SCOPE_GLOBAL, FILE_B);
    // FILE_C declares no g of its own, so the lookup has nothing to prefer between the globals of
    // FILE_A and FILE_B and yields an ambiguous symbol.
    compiler.source.active_file = FILE_C;
    symbol_t amb = find("g");
    EXPECT_EQ(entry_of(amb).scope, SCOPE_AMBIGUOUS);
    DefinedYet(amb);
    EXPECT_NE(g1, g2);
}

TEST_F(SymtabTest, DefinedYetStopsASecondDeclarationInTheSameFile) {
    symbol_t x = declare("x", SCOPE_FILE, MAIN);
    // The statement runs in a child process, so the changed platform and error file name do not
    // reach later tests. The active file is still MAIN, where x was declared, and that makes this
    // a redefinition.
    EXPECT_EXIT(
        {
            prepare_fatal_path();
            DefinedYet(x);
        },
        ::testing::ExitedWithCode(1), "attempt to redefine x");
}

// ---- name_ext ----------------------------------------------------------------------------

TEST(NameExt, FilePartOfAPath) {
    // The name starts after the last backslash, slash or colon, whichever kind it is: in
    // dir\sub/mixed.e the cut is at the slash. A path that ends in a separator has an empty file
    // part.
    struct Case {
        const char* path;
        const char* file;
    } cases[] = {
        {"C:\\progs\\main.qvw", "main.qvw"},
        {"inc/b.e", "b.e"},
        {"A:x.e", "x.e"},
        {"dir\\sub/mixed.e", "mixed.e"},
        {"plain.e", "plain.e"},
        {"dir\\", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(name_ext(c.path), c.file) << c.path;
}

// ---- literals -------------------------------------------------------------------------------

TEST_F(SymtabTest, EqualStringConstantsShareOneLiteral) {
    // The second call builds a sequence of its own, finds an equal one on the literal chain and
    // returns that symbol, so the table must end up holding a single reference.
    symbol_t a = NewStringSym("abc");
    EXPECT_EQ(NewStringSym("abc"), a);
    const symtab_entry& e = entry_of(a);
    EXPECT_EQ(e.field_count(), 5);
    EXPECT_EQ(e.storage, STORAGE_CONSTANT);
    EXPECT_EQ(e.in_use, 0);
    EXPECT_EQ(e.known_type, RESULT_OBJECT);
    EXPECT_EQ(sequence_length(e.start_value), 3);
    EXPECT_EQ(ref_count_of(e.start_value), 1);  // the second sequence was dropped
}

TEST_F(SymtabTest, ReuseTakesOverOrDropsTheCallersReference) {
    object held = sequence_from_text("kept");
    // The count is now 2: one reference is handed to NewStringSym, which puts it into the new
    // entry without adding another, and one stays here.
    add_reference(held);  // the caller keeps one reference of its own
    symbol_t s = NewStringSym(held);
    EXPECT_EQ(entry_of(s).start_value, held);
    EXPECT_EQ(ref_count_of(held), 2);

    // An equal value in a separate block. As the literal exists already, the reference handed over
    // has to be dropped, or each repeated constant would leak a sequence.
    object again = sequence_from_text("kept");
    add_reference(again);
    EXPECT_EQ(NewStringSym(again), s);
    EXPECT_EQ(ref_count_of(again), 1);  // only the caller's own reference is left
    drop_reference(again);
    drop_reference(held);
    EXPECT_EQ(ref_count_of(entry_of(s).start_value), 1);
}

TEST_F(SymtabTest, LiteralChainComparesOnlyTheTwentyNewest) {
    // The target itself takes one of the twenty places: with 19 others in between it is the 20th
    // newest and is found, with 20 it is the 21st and gets a second entry.
    struct Case {
        int others;
        bool shared;
    } cases[] = {{0, true}, {19, true}, {20, false}, {25, false}};
    for (const Case& c : cases) {
        // Each case needs an empty literal chain, otherwise the target and fillers of the case
        // before would be found or counted.
        SetUp();
        symbol_t first = NewStringSym("target");
        // Strings and doubles alternate because both kinds sit on one chain and use up the same
        // twenty places. All the values differ, so each filler really adds an entry.
        for (int i = 0; i < c.others; ++i) {
            if (i % 2)
                NewStringSym("other" + std::to_string(i));
            else
                NewDoubleSym(0.5 + i);
        }
        symbol_t again = NewStringSym("target");
        EXPECT_EQ(again == first, c.shared) << c.others << " literals in between";
        // Found or newly made, the literal ends at the head of the chain.
        EXPECT_EQ(compiler.symbols.literal_chain, again);
    }
}

TEST_F(SymtabTest, ALiteralFoundDeeperMovesToTheHead) {
    // The chain is c, b, a after these three calls. Looking up a again relinks it as a, c, b, and
    // a slip in the unlinking would lose b or c or close the chain into a loop.
    symbol_t a = NewStringSym("a");
    symbol_t b = NewDoubleSym(2.5);
    symbol_t c = NewStringSym("c");
    EXPECT_EQ(compiler.symbols.literal_chain, c);
    EXPECT_EQ(NewStringSym("a"), a);
    EXPECT_EQ(compiler.symbols.literal_chain, a);
    EXPECT_EQ(entry_of(a).chain_next, c);
    EXPECT_EQ(entry_of(c).chain_next, b);  // a was unlinked from behind b
    EXPECT_EQ(entry_of(b).chain_next, 0);
    // After the move, a is found at once and c is still reachable.
    EXPECT_EQ(NewStringSym("c"), c);
    EXPECT_EQ(NewDoubleSym(2.5), b);
}

TEST_F(SymtabTest, StringsAndFloatingValuesNeverShare) {
    // The two values lie on the same chain, so the search has to tell an atom from a sequence
    // before it compares contents. Each repeated lookup below must pass over an entry of the other
    // kind.
    symbol_t d = NewDoubleSym(65.0);
    symbol_t s = NewStringSym("A");  // {65}
    EXPECT_NE(d, s);
    EXPECT_EQ(NewDoubleSym(65.0), d);
    EXPECT_EQ(NewStringSym("A"), s);
    EXPECT_TRUE(is_double(entry_of(d).start_value));
    // A floating literal keeps its floating value even when it is whole.
    EXPECT_DOUBLE_EQ(double_value(entry_of(d).start_value), 65.0);
}

TEST_F(SymtabTest, EqualSequencesOfNumbersShareWhateverTheirElementForm) {
    // Builds {65, 66.0} by hand, with the second element a boxed double; elements are numbered
    // from 1. The later "AB" is {65, 66} in plain integers and still gets this symbol, so a shared
    // literal keeps the element form of whichever came first.
    sequence_block* whole = alloc_sequence(2);
    elements(whole)[1] = 65;
    elements(whole)[2] = box_double(66.0);
    symbol_t first = NewStringSym(make_sequence_word(whole));
    EXPECT_EQ(NewStringSym("AB"), first);  // equal by the language's equal
    EXPECT_NE(NewStringSym("ABC"), first);
}

TEST_F(SymtabTest, IntegerLiteralsShareAndStayOffTheLiteralChain) {
    symbol_t five = NewIntSym(5);
    EXPECT_EQ(NewIntSym(5), five);
    EXPECT_EQ(entry_of(five).start_value, 5);
    EXPECT_EQ(entry_of(five).storage, STORAGE_CONSTANT);
    // Integers are shared through recent_int_values instead, so they use up none of the twenty
    // places on the literal chain.
    EXPECT_EQ(entry_of(five).chain_next, 0);
    EXPECT_EQ(compiler.symbols.literal_chain, 0);
    EXPECT_NE(NewDoubleSym(5.0), five);
}

TEST_F(SymtabTest, IntegerCacheKeepsTheTenNewestAfterTwentyOne) {
    // Indexed by value, so slot 0 stays unused.
    symbol_t made[22] = {};
    for (int v = 1; v <= 21; ++v) made[v] = NewIntSym(v);
    ASSERT_EQ(compiler.symbols.recent_int_values.size(), 10u);
    EXPECT_EQ(compiler.symbols.recent_int_values.front(), 21);
    EXPECT_EQ(compiler.symbols.recent_int_values.back(), 12);
    // A hit leaves the cache as it is, so the probe for 11 on the next line still meets the values
    // 21 down to 12.
    EXPECT_EQ(NewIntSym(12), made[12]);  // the 10th newest is still cached
    // Two entries now hold the value 11. Code may therefore not conclude from different symbols
    // that two literals differ in value.
    EXPECT_NE(NewIntSym(11), made[11]);  // the 11th newest gets a fresh entry
}

TEST_F(SymtabTest, IntegerCacheHitDoesNotReorder) {
    NewIntSym(1);
    NewIntSym(2);
    NewIntSym(3);
    NewIntSym(1);
    // The last call found 1 at the back and left it there, unlike the literal chain, where a hit
    // moves to the head. A value's age counts from when it was made, not from its last use.
    EXPECT_EQ(compiler.symbols.recent_int_values, (std::vector<int32_t>{3, 2, 1}));
}

TEST_F(SymtabTest, IntegerOutsideTheIntegerRangeBecomesAFloatingLiteral) {
    // This is 2^30, one more than the greatest integer, 1073741823. The range reaches one further
    // on the negative side, so -1073741824 below remains a plain integer.
    symbol_t big = NewIntSym(1073741824);
    ASSERT_TRUE(is_double(entry_of(big).start_value));
    EXPECT_DOUBLE_EQ(double_value(entry_of(big).start_value), 1073741824.0);
    EXPECT_EQ(NewIntSym(-1073741824), NewIntSym(-1073741824));
    EXPECT_EQ(entry_of(NewIntSym(-1073741824)).start_value, -1073741824);
}

// ---- temporaries --------------------------------------------------------------------------

TEST_F(SymtabTest, NewTemporariesChainIntoTheCurrentRoutineNewestFirst) {
    symbol_t t1 = NewTempSym();
    symbol_t t2 = NewTempSym();
    const symtab_entry& r = entry_of(compiler.symbols.toplevel_routine);
    // The top-level routine is current after start-up, so its temp_chain heads the list. The links
    // use chain_next, the field that also carries the creation and literal chains, so an entry can
    // be on just one of them.
    EXPECT_EQ(r.temp_chain, t2);
    EXPECT_EQ(entry_of(t2).chain_next, t1);
    EXPECT_EQ(entry_of(t1).chain_next, 0);
    for (symbol_t t : {t1, t2}) {
        EXPECT_EQ(entry_of(t).storage, STORAGE_TEMP);
        EXPECT_EQ(entry_of(t).in_use, 1);
        EXPECT_EQ(entry_of(t).start_value, UNASSIGNED);
    }
}

TEST_F(SymtabTest, AFreedTemporaryIsReusedNewestFreeFirst) {
    symbol_t t1 = NewTempSym();
    symbol_t t2 = NewTempSym();
    symbol_t t3 = NewTempSym();
    // Freeing only clears in_use; the entry stays linked in its routine. The search starts at the
    // newest, so the order of reuse is t3, t2, t1.
    for (symbol_t t : {t1, t2, t3}) entry_of(t).in_use = 0;
    // Leaves a type behind from the earlier use. NewTempSym must set it back to RESULT_OBJECT, or
    // the next value put there would be taken for an integer.
    entry_of(t3).known_type = RESULT_INTEGER;
    EXPECT_EQ(NewTempSym(), t3);
    EXPECT_EQ(entry_of(t3).known_type, RESULT_OBJECT);
    EXPECT_EQ(NewTempSym(), t2);
    entry_of(t2).in_use = 0;
    EXPECT_EQ(NewTempSym(), t2);
    EXPECT_EQ(NewTempSym(), t1);
    symbol_t t4 = NewTempSym();
    // The symbol equals the table size, so it is the last entry and was just appended.
    EXPECT_EQ(compiler.symbols.symbol_table.size(), t4);  // none free: a new one
}

TEST_F(SymtabTest, TemporariesAreNeverSharedBetweenRoutines) {
    symbol_t top = NewTempSym();
    // A free temporary now exists, but on the top-level routine's chain. With f current, the
    // search must not reach it, since each temporary belongs to the routine whose chain holds it.
    entry_of(top).in_use = 0;
    begin_routine("f");
    symbol_t inner = NewTempSym();
    EXPECT_NE(inner, top);
    EXPECT_EQ(entry_of(compiler.symbols.current_routine).temp_chain, inner);
    EXPECT_EQ(entry_of(compiler.symbols.toplevel_routine).temp_chain, top);
}

// ---- counting ------------------------------------------------------------------------------

TEST_F(SymtabTest, AFreshStartDropsTheStartValuesTheTableHolds) {
    // The whole state made fresh, and the table alone (as the executor's tests do).
    for (void (*fresh)() : {fresh_compiler_state, ClearSymTab}) {
        // The second pass needs a filled table again, because the first one emptied it.
        SetUp();
        object text = sequence_from_text("held");
        // The extra reference keeps the text alive after the table lets go, so its count can still
        // be read.
        add_reference(text);
        NewStringSym(text);
        object d = UNASSIGNED;
        int32_t unassigned_before = ref_count_of(d);
        fresh();
        EXPECT_EQ(ref_count_of(text), 1);
        EXPECT_LT(ref_count_of(d), unassigned_before);  // every entry held UNASSIGNED once
        EXPECT_EQ(compiler.symbols.symbol_table.size(), 0);
        drop_reference(text);
    }
}

TEST_F(SymtabTest, SetStartValueReplacesAndDropsTheOldValue) {
    symbol_t c = declare("c", SCOPE_FILE, MAIN);
    object v = sequence_from_text("v");
    set_start_value(c, v);
    EXPECT_EQ(entry_of(c).start_value, v);
    // Without this second reference the replacement would free v, and the count below would be
    // read from released memory.
    add_reference(v);
    set_start_value(c, 7);
    EXPECT_EQ(ref_count_of(v), 1);
    drop_reference(v);
}

// ---- routine records ---------------------------------------------------------------------

TEST_F(SymtabTest, AnEntryWithoutARoutineRecordReadsAsOneOfStartValues) {
    // Taken before any reading, and compared at the end: looking at a missing record must not
    // create one.
    const uint32_t records = compiler.symbols.symbol_table.routine_count();
    // A temporary, a variable and the keyword "if" stand for the kinds of entry that have no
    // routine record.
    for (symbol_t s : {tmp_alloc(), declare("v", SCOPE_FILE, MAIN), symbol_t{5}}) {
        const symtab_entry& e = entry_of(s);
        EXPECT_EQ(e.il_code.number(), 0u) << s;
        EXPECT_TRUE(e.il_code.empty()) << s;
        EXPECT_EQ(e.il_code.size(), 0u) << s;
        const routine_record& r = e.routine();
        EXPECT_TRUE(r.line_map.empty()) << s;
        EXPECT_TRUE(r.referenced_syms.empty()) << s;
        EXPECT_EQ(r.start_line, 0) << s;
        EXPECT_EQ(r.effect_bits, 0) << s;
        EXPECT_EQ(r.builtin_op, 0) << s;
    }
    symbol_t none = tmp_alloc();
    entry_of(none).il_code = std::vector<int32_t>{};  // storing nothing makes no record
    entry_of(none).il_code.clear();
    EXPECT_TRUE(entry_of(none).il_code.take().empty());
    EXPECT_EQ(compiler.symbols.symbol_table.routine_count(), records);
}

TEST_F(SymtabTest, RoutineRecordsStayInPlaceWhileTheTableGrows) {
    // More routines than a chunk of records holds; the executor keeps pointers
    // to a routine's code from before the last routines were made.
    constexpr int COUNT = 1000;
    std::vector<symbol_t> routines;
    for (int k = 0; k < COUNT; ++k) {
        symbol_t r = begin_routine("r" + std::to_string(k));
        // Code and start line both depend on k, so a record mixed up with a neighbour's shows in
        // the check below. The line is k + 1 because 0 is what an unset record gives.
        entry_of(r).il_code = {RETURNP, k};
        entry_of(r).routine().start_line = k + 1;
        routines.push_back(r);
    }
    // Raw addresses taken before the table grows. If records were moved on growth, as the elements
    // of a plain vector are, these pointers would dangle.
    const int32_t* first_code = entry_of(routines.front()).il_code.data();
    const routine_record* first_record = &entry_of(routines.front()).routine();
    for (int k = 0; k < COUNT; ++k) begin_routine("later" + std::to_string(k));
    for (int k = 0; k < 300; ++k) entry_of(begin_routine("more" + std::to_string(k))).il_code.stored().push_back(k);

    EXPECT_EQ(entry_of(routines.front()).il_code.data(), first_code);
    EXPECT_EQ(&entry_of(routines.front()).routine(), first_record);
    for (int k = 0; k < COUNT; ++k) {
        const symtab_entry& e = entry_of(routines[k]);
        ASSERT_EQ(e.il_code, (std::vector<int32_t>{RETURNP, k})) << k;
        ASSERT_EQ(e.routine().start_line, k + 1) << k;
    }
    // Widening again leaves a routine's record alone; widening a variable
    // that had a record starts it afresh.
    widen_to_routine(routines[3]);
    EXPECT_EQ(entry_of(routines[3]).routine().start_line, 4);
    symbol_t v = declare("w", SCOPE_FILE, MAIN);
    // Writing through routine() gives the variable a record. Widening has to clear it, or the new
    // routine would start with the stale effect bits 5.
    entry_of(v).routine().effect_bits = 5;
    widen_to_routine(v);
    EXPECT_EQ(entry_of(v).routine().effect_bits, 0);
}

TEST_F(SymtabTest, AFreshStartDropsRoutineRecordsNamesAndReferrerCounts) {
    symbol_t r = begin_routine("f");
    symbol_t x = declare("x", SCOPE_FILE, MAIN);
    entry_of(r).il_code = {RETURNP};
    add_ref({TK_VAR_NAME, x});
    // These two asserts make sure there is something to drop, since the zeros after the fresh
    // start would otherwise prove nothing.
    ASSERT_EQ(referrer_count(x), 1);
    ASSERT_GT(compiler.symbols.symbol_table.routine_count(), 0u);

    fresh_compiler_state();
    EXPECT_EQ(compiler.symbols.symbol_table.routine_count(), 0u);
    EXPECT_EQ(compiler.symbols.names.count(), 0u);
    // x is a number from the old table and now lies beyond its end, yet the query must answer 0.
    EXPECT_EQ(referrer_count(x), 0);

    // The table starts again from its first record and name.
    for (int i = 0; i < 3; ++i) tmp_alloc();
    symbol_t callback = NewEntry("_call_back_", 0, 0, TK_PROC_NAME, 0, 0, 0);
    widen_to_routine(callback);
    entry_of(callback).il_code = {CALL_BACK_RETURN};
    // The three temporaries before it used up no name or record, so the call-back routine gets
    // number 1 of each, while 0 stands for none.
    EXPECT_EQ(entry_of(callback).il_code.number(), 1u);
    EXPECT_EQ(entry_of(callback).name.number(), 1u);
    EXPECT_EQ(entry_of(callback).il_code, std::vector<int32_t>{CALL_BACK_RETURN});
}

TEST_F(SymtabTest, ReleasingCompileOnlyStorageKeepsWhatTheCompileMade) {
    symbol_t g = declare("g", SCOPE_GLOBAL, MAIN);
    // This reference is used again after the release, so releasing storage must not move the
    // entries.
    symtab_entry& top = entry_of(compiler.symbols.toplevel_routine);
    top.routine().line_map = {0, LINE_MAP_END};
    top.routine().line_map.reserve(1000);
    compiler.emitter.active_il.assign(100, 0);
    compiler.emitter.active_line_map.assign(100, 0);

    release_compile_only_storage();
    // Capacity is tested rather than size, because clearing a vector would empty it and still keep
    // its memory.
    EXPECT_EQ(compiler.emitter.active_il.capacity(), 0u);
    EXPECT_EQ(compiler.emitter.active_line_map.capacity(), 0u);
    EXPECT_EQ(top.routine().line_map, (std::vector<int32_t>{0, LINE_MAP_END}));
    EXPECT_EQ(entry_of(g).name, "g");
    // Names are still found, through a table built again.
    EXPECT_EQ(keyfind("g", -1).sym, g);
    EXPECT_EQ(keyfind("length", -1).sym, 30);
}

}  // namespace
