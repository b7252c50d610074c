// Tests of the sequence record: coordinate maps, editing, base tests, searches and printing.
#include "foundation/Sequence.h"

#include "foundation/tests/SequenceFixtures.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One row per padded sequence: its bases, both maps as they should stand once built, and
// argument/result pairs for each conversion, taken inside the sequence and past either end.
struct ConversionCase
{
    const char* name;
    std::string bases;
    // One entry per padded index: the 1-based count of non-pad characters up to and including it,
    // so a pad repeats the value of the base before it; "A*C-G" gives {1, 1, 2, 2, 3}.
    std::vector<int> padded2Depadded;
    // Indexed by depadded position, with one entry more than there are non-pad characters; entry d
    // is the padded index of the d-th base, so "A*C-G" gives {0, 0, 2, 4} and an empty sequence
    // gives {0}.
    std::vector<int> depadded2Padded;
    std::vector<std::pair<int, int>> padded;   // argument, result of Padded2Depadded
    std::vector<std::pair<int, int>> depadded; // argument, result of Depadded2Padded
};

TEST(SequenceCoordinates, MapsAndConversions)
{
    // Past the right end each conversion extends its own last map entry by the distance: in "AC**"
    // padded 6 gives 2 + (6 - 3) = 5 and depadded 5 gives 1 + (5 - 2) = 4. Below the start padded
    // p gives p + 1 and depadded d gives d - 1, so depadded 0 gives -1 even though map entry 0
    // exists.
    const ConversionCase cases[] = {
        {"PadsInMiddle",
         "A*C-G",
         {1, 1, 2, 2, 3},
         {0, 0, 2, 4},
         {{1, 1}, {-1, 0}, {-4, -3}, {0, 1}, {3, 2}, {4, 3}, {5, 4}, {7, 6}},
         {{2, 2}, {3, 4}, {5, 6}, {0, -1}, {-3, -4}, {1, 0}, {4, 5}}},
        {"LeadingPad", "*AC", {0, 1, 2}, {0, 1, 2}, {{0, 0}, {1, 1}, {3, 3}}, {{1, 1}, {3, 3}}},
        {"TrailingPads",
         "AC**",
         {1, 2, 2, 2},
         {0, 0, 1},
         {{2, 2}, {3, 2}, {4, 3}, {6, 5}},
         {{2, 1}, {3, 2}, {5, 4}}},
        {"NoPads",
         "ACGT",
         {1, 2, 3, 4},
         {0, 0, 1, 2, 3},
         {{0, 1}, {3, 4}, {4, 5}},
         {{1, 0}, {6, 5}}},
        {"OnlyPads",
         "*-",
         {0, 0},
         {0},
         {{0, 0}, {1, 0}, {2, 1}, {-1, 0}},
         {{0, -1}, {1, 1}, {3, 3}}},
        {"Empty",
         "",
         {},
         {0},
         {{-3, -2}, {-1, 0}, {0, 1}, {5, 6}},
         {{-2, -3}, {0, -1}, {1, 0}, {4, 3}}},
    };
    for (const ConversionCase& row : cases)
    {
        // Names the row in any failure message, since all rows share one test body.
        SCOPED_TRACE(row.name);
        Sequence built = Make(row.bases);
        // Only the depadded map is asked for, yet both maps are checked after it, so building it
        // must also build the padded map.
        built.ComputeDepadded2Padded();
        EXPECT_EQ(built.mPadded2Depadded, row.padded2Depadded);
        EXPECT_EQ(built.mDepadded2Padded, row.depadded2Padded);

        // The conversions build their maps themselves on a fresh sequence.
        Sequence fresh = Make(row.bases);
        // No map is built before these calls; the checks after the loops show the conversions
        // filled both maps just as the explicit build did.
        for (auto [argument, expected] : row.padded)
        {
            EXPECT_EQ(fresh.Padded2Depadded(argument), expected) << "padded " << argument;
        }
        for (auto [argument, expected] : row.depadded)
        {
            EXPECT_EQ(fresh.Depadded2Padded(argument), expected) << "depadded " << argument;
        }
        EXPECT_EQ(fresh.mPadded2Depadded, row.padded2Depadded);
        EXPECT_EQ(fresh.mDepadded2Padded, row.depadded2Padded);
    }
}

TEST(SequenceCoordinates, RoundTripsOnRandomPaddedSequences)
{
    // A fixed seed makes every round repeatable, and the trace prints it so a failure can be
    // rerun.
    const unsigned seed = 20261216;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 generator(seed);
    for (int round = 0; round < 300; round++)
    {
        std::string bases;
        // Lengths run from 0 to 39, so empty sequences occur as well.
        const int length = static_cast<int>(generator() % 40);
        for (int i = 0; i < length; i++)
        {
            // Both pad characters are drawn, and 'n' too, which counts as a base here, so not only
            // ACGT advances the depadded count.
            bases += "ACGT*-n"[generator() % 7];
        }
        SCOPED_TRACE(bases);
        Sequence s = Make(bases);
        // Running count of non-pad characters: the 1-based depadded position of the latest base,
        // or 0 before the first one.
        int depadded = 0;
        for (int p = 0; p < length; p++)
        {
            const bool pad =
                bases[static_cast<size_t>(p)] == '*' || bases[static_cast<size_t>(p)] == '-';
            depadded += pad ? 0 : 1;
            // A pad takes the position of the base before it; a base maps there and back.
            ASSERT_EQ(s.Padded2Depadded(p), depadded) << p;
            if (!pad)
            {
                // Only a base maps back to its own padded index; a pad's depadded value belongs to
                // the base before it.
                ASSERT_EQ(s.Depadded2Padded(depadded), p) << p;
            }
        }
        // Past both ends the conversions are one-to-one; they are inverse to each other when the
        // sequence ends with a base (after trailing pads each extends from its own last entry).
        for (int step = 1; step <= 3; step++)
        {
            // Below the start the two conversions shift by one in opposite directions: padded -1
            // gives 0 and depadded 0 gives -1.
            ASSERT_EQ(s.Padded2Depadded(-step), 1 - step);
            ASSERT_EQ(s.Depadded2Padded(1 - step), -step);
            // The padded index of the last base; with no bases, depadded 0 gives -1, which equals
            // length - 1 only for an empty sequence.
            const int last = s.Depadded2Padded(depadded);
            if (depadded > 0)
            {
                // Skipped when there are no bases, because there the extension starts from map
                // entry 0 rather than from last: "*-" gives 1 for depadded 1, not -1 + 1 = 0.
                ASSERT_EQ(s.Depadded2Padded(depadded + step), last + step);
            }
            // Holds when the sequence ends with a base or is empty; after trailing pads, the
            // padded map's final entry sits at a later index than last.
            if (last == length - 1)
            {
                ASSERT_EQ(s.Padded2Depadded(last + step), depadded + step);
            }
            // The padded map extends from its entry at index length - 1, which equals depadded
            // however the sequence ends.
            ASSERT_EQ(s.Padded2Depadded(length - 1 + step), depadded + step);
        }
    }
}

TEST(SequenceCoordinates, ExtremeArgumentsWrapIn32Bits)
{
    // With no bases the conversions are p + 1 and d - 1, so INT_MAX and INT_MIN are expected to
    // come out wrapped round to the other end of the int range.
    Sequence none;
    EXPECT_EQ(none.Padded2Depadded(INT_MAX), INT_MIN);
    EXPECT_EQ(none.Depadded2Padded(INT_MIN), INT_MAX);
    Sequence s = Make("ACGT");
    // "ACGT" extends from its last entry, 4 at index 3: 4 + (INT_MAX - 3) wraps to INT_MIN, while
    // below the start INT_MIN gives plain p + 1.
    EXPECT_EQ(s.Padded2Depadded(INT_MAX), INT_MIN);
    EXPECT_EQ(s.Padded2Depadded(INT_MIN), INT_MIN + 1);
    EXPECT_EQ(s.Depadded2Padded(INT_MIN), INT_MAX);
    // The depadded map {0, 0, 1, 2, 3} ends with 3 at index 4, so INT_MAX gives 3 + (INT_MAX - 4)
    // = INT_MAX - 1.
    EXPECT_EQ(s.Depadded2Padded(INT_MAX), INT_MAX - 1);
}

TEST(SequenceCoordinates, MapsStayStaleUntilRebuilt)
{
    Sequence s = Make("A*CG");
    // These first calls build both maps for "A*CG": padded {1, 1, 2, 3} and depadded {0, 0, 2, 3}.
    EXPECT_EQ(s.Padded2Depadded(1), 1);
    EXPECT_EQ(s.Depadded2Padded(2), 2);

    // CG*T: same length, so the padded map is not rebuilt; the depadded map is never rebuilt.
    s.ReverseComplement();
    ASSERT_EQ(Bases(s), "CG*T");
    // For "CG*T" the correct answer would be 2; the stale map still answers 1.
    EXPECT_EQ(s.Padded2Depadded(1), 1);
    // A copy carries the stale maps along and, its length matching, does not rebuild them either.
    Sequence copy = s;
    EXPECT_EQ(copy.Padded2Depadded(1), 1);
    EXPECT_EQ(copy.mDepadded2Padded, s.mDepadded2Padded);

    // Rebuilding the depadded map alone still reads the stale padded map of the same length.
    s.ComputeDepadded2Padded();
    EXPECT_EQ(s.mDepadded2Padded, (std::vector<int>{0, 0, 2, 3}));
    // Rebuilding the padded map alone gives {1, 2, 2, 3} for "CG*T" but leaves the depadded map as
    // it was, so depadded 2 still reads 2.
    s.ComputePadded2Depadded();
    EXPECT_EQ(s.Padded2Depadded(1), 2);
    EXPECT_EQ(s.Depadded2Padded(2), 2);
    // Built now from the fresh padded map, the depadded map becomes {0, 0, 1, 3}.
    s.ComputeDepadded2Padded();
    EXPECT_EQ(s.Depadded2Padded(2), 1);

    // A length change rebuilds the padded map at once; the depadded map answers from the old
    // one, extrapolating past its end.
    s.ConcatenateString("**A");
    // "CG*T**A" gets the padded map {1, 2, 2, 3, 3, 3, 4}, rebuilt because the length went from 4
    // to 7.
    EXPECT_EQ(s.Padded2Depadded(6), 4);
    // The old depadded map {0, 0, 1, 3} ends at depadded 3, so 4 gives 3 + 1 = 4 instead of the
    // true 6.
    EXPECT_EQ(s.Depadded2Padded(4), 4);
    s.ComputeDepadded2Padded();
    EXPECT_EQ(s.Depadded2Padded(4), 6);

    // Bases removed after the maps were built: the empty rule holds over the stale map.
    Sequence emptied = Make("*AC");
    // Builds the maps for "*AC", with the depadded map {0, 1, 2}.
    EXPECT_EQ(emptied.Depadded2Padded(2), 2);
    emptied.mBases.clear();
    // With no bases left, the conversions fall back to d - 1 and p + 1 and ignore the maps still
    // held.
    EXPECT_EQ(emptied.Depadded2Padded(2), 1);
    EXPECT_EQ(emptied.Padded2Depadded(3), 4);
}

// One edit applied to a sequence built from before, with after the bases it must leave.
struct EditCase
{
    const char* name;
    std::string before;
    std::function<void(Sequence&)> edit;
    std::string after;
};

TEST(SequenceEditing, ChangesTheBases)
{
    using namespace std::string_literals;
    // Read from the rows: Complement swaps only ACGT in either case and keeps the case; Nify keeps
    // those eight and turns every other byte into 'n'; Trim(left, right) keeps the length and
    // writes 'X' at indices up to left and from right onward; ConcatenateNonWhiteSpace drops
    // spaces, tabs and newlines but keeps '\r'; ConcatenateStringSafe keeps each character's
    // offset and writes a NUL byte for each one outside ACGTacgt.
    const EditCase cases[] = {
        {"ReverseComplementMovesPadsAndN", "AC*gTN-", [](Sequence& s) { s.ReverseComplement(); },
         "-NAc*GT"},
        {"ComplementOnlySwapsStrictBases", "ACGTacgtNnXx*-Ru", [](Sequence& s) { s.Complement(); },
         "TGCAtgcaNnXx*-Ru"},
        {"Reverse", "AC*g", [](Sequence& s) { s.Reverse(); }, "g*CA"},
        {"ReverseComplementOfEmpty", "", [](Sequence& s) { s.ReverseComplement(); }, ""},
        {"NifyMasksPadsAndN", "ACgt*N-", [](Sequence& s) { s.Nify(); }, "ACgtnnn"},
        {"NifyMasksOtherBytes", "xR\r\xe9", [](Sequence& s) { s.Nify(); }, "nnnn"},
        {"TrimBothEnds", "ACGTAC", [](Sequence& s) { s.Trim(1, 3); }, "XXGXXX"},
        {"TrimNothing", "ACGTAC", [](Sequence& s) { s.Trim(-1, 6); }, "ACGTAC"},
        {"TrimLeftPastEnd", "ACG", [](Sequence& s) { s.Trim(10, -1); }, "XXX"},
        {"TrimRightFromStart", "ACG", [](Sequence& s) { s.Trim(-1, 0); }, "XXX"},
        {"TrimLeftFirstOnly", "ACG", [](Sequence& s) { s.Trim(0, 99); }, "XCG"},
        {"TrimEmpty", "", [](Sequence& s) { s.Trim(3, 0); }, ""},
        {"TrimLeftGreatest", "ACG", [](Sequence& s) { s.Trim(INT_MAX, INT_MAX); }, "XXX"},
        {"ToLowerCase", "AcG*N\xc9", [](Sequence& s) { s.ToLowerCase(); }, "acg*n\xc9"},
        {"ToUpperCase", "aCg-x\xe9", [](Sequence& s) { s.ToUpperCase(); }, "ACG-X\xe9"},
        {"InitFromCStringReplaces", "TTT", [](Sequence& s) { s.InitFromCString("a C*"); }, "a C*"},
        {"InitFromMutableCString", "TTT",
         [](Sequence& s) {
             // A writable array is passed here instead of a literal; the result must match the
             // literal case.
             char text[] = "GA";
             s.InitFromCString(text);
         },
         "GA"},
        {"ConcatenateCString", "T", [](Sequence& s) { s.ConcatenateCString("A C\n"); }, "TA C\n"},
        {"ConcatenateStringKeepsAll", "T", [](Sequence& s) { s.ConcatenateString("A C\nG"); },
         "TA C\nG"},
        {"ConcatenateNonWhiteSpace", "T",
         [](Sequence& s) { s.ConcatenateNonWhiteSpace("A C\nG\t*\r"); }, "TACG*\r"},
        {"ConcatenateStringSafeKeepsOffsets", "",
         [](Sequence& s) { s.ConcatenateStringSafe("AxG"); }, "A\0G"s},
        {"ConcatenateStringSafeAfterBases", "T",
         [](Sequence& s) { s.ConcatenateStringSafe("N- a"); }, "T\0\0\0a"s},
        {"ConcatenateSequence", "AC", [](Sequence& s) { s.Concatenate(Make("g*")); }, "ACg*"},
        {"ConcatenateItself", "AC*", [](Sequence& s) { s.Concatenate(s); }, "AC*AC*"},
    };
    for (const EditCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        Sequence s = Make(row.before, "n", "d");
        row.edit(s);
        EXPECT_EQ(Bases(s), row.after);
        // Every edit acts on the bases only, so the name and description given to Make must come
        // through untouched.
        EXPECT_EQ(s.mName, "n");
        EXPECT_EQ(s.mDescription, "d");
    }
}

TEST(SequenceEditing, InitFromStringStripsCallersTextAndAppends)
{
    Sequence s = Make("T");
    std::string text = " A\tC\n\r";
    // Unlike InitFromCString, this appends to the existing bases, and it removes the whitespace
    // from the caller's own string; the '\r' survives in both.
    s.InitFromString(text);
    EXPECT_EQ(text, "AC\r");
    EXPECT_EQ(Bases(s), "TAC\r");
}

TEST(SequenceEditing, EditsLeaveMapsAlone)
{
    Sequence s = Make("A*C");
    // Builds both maps before the edits, so there is something for them to leave alone.
    s.ComputeDepadded2Padded();
    const std::vector<int> padded = s.mPadded2Depadded;
    const std::vector<int> depadded = s.mDepadded2Padded;
    s.ReverseComplement();
    s.Nify();
    s.Trim(0, 2);
    s.ToUpperCase();
    s.ConcatenateString("GG");
    // Even the concatenation, which changes the length, leaves the stored maps as they were; the
    // padded map is rebuilt only when a conversion next runs.
    EXPECT_EQ(s.mPadded2Depadded, padded);
    EXPECT_EQ(s.mDepadded2Padded, depadded);
}

// Arguments and expected outcome of GetSubSequence on "ACGT"; start and end are inclusive indices.
struct SubSequenceCase
{
    const char* name;
    int start;
    int end;
    std::string bases;
    std::string description;
    std::string outName;
};

TEST(SequenceEditing, GetSubSequenceClampsAndDescribes)
{
    // The range is clamped to 0..3 and written into the description as "[start,end]" with the
    // clamped values, so -5..1 becomes "d[0,1]". When nothing remains after clamping, the bases
    // are emptied but the name and description stay as they were.
    const SubSequenceCase cases[] = {
        {"EndPastLength", 2, 10, "GT", "d[2,3]", "r1"},
        {"StartBeforeZero", -5, 1, "AC", "d[0,1]", "r1"},
        {"Whole", 0, 3, "ACGT", "d[0,3]", "r1"},
        {"OneBase", 3, 3, "T", "d[3,3]", "r1"},
        {"EndBeforeStart", 3, 2, "", "old desc", "old"},
        {"StartPastEnd", 4, 8, "", "old desc", "old"},
        {"NegativeEnd", 0, -1, "", "old desc", "old"},
        {"BothNegative", -3, -1, "", "old desc", "old"},
    };
    const Sequence source = Make("ACGT", "r1", "d");
    for (const SubSequenceCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        // The target starts with bases, text and maps of its own, to show which of them the call
        // replaces.
        Sequence out = Make("zz*", "old", "old desc");
        out.ComputeDepadded2Padded();
        source.GetSubSequence(out, row.start, row.end);
        EXPECT_EQ(Bases(out), row.bases);
        EXPECT_EQ(out.mDescription, row.description);
        EXPECT_EQ(out.mName, row.outName);
        // The maps of "zz*", built before the call, survive whatever bases the call leaves.
        EXPECT_EQ(out.mPadded2Depadded, (std::vector<int>{1, 2, 2}));
        EXPECT_EQ(out.mDepadded2Padded, (std::vector<int>{0, 0, 1}));
    }

    // An empty source yields no bases and leaves the target's name alone.
    Sequence none = Make("", "e", "de");
    Sequence out = Make("zz", "old", "od");
    none.GetSubSequence(out, 0, 0);
    EXPECT_EQ(Bases(out), "");
    EXPECT_EQ(out.mName, "old");

    // Cutting a sequence into itself keeps the range.
    Sequence self = Make("ACGTAC", "r2", "x");
    // Source and target are the same object; the result must still be indices 1..3 of the original
    // text.
    self.GetSubSequence(self, 1, 3);
    EXPECT_EQ(Bases(self), "CGT");
    EXPECT_EQ(self.mDescription, "x[1,3]");
    EXPECT_EQ(self.mName, "r2");
}

TEST(SequenceEditing, CopiesOut)
{
    const Sequence s = Make("AC*g");
    std::string text = "pre";
    // CopyToString appends to the string rather than replacing it.
    s.CopyToString(text);
    EXPECT_EQ(text, "preAC*g");

    char buffer[5];
    // Filling with '#' shows which bytes get written: the four bases and a terminating NUL, which
    // fill the buffer exactly.
    memset(buffer, '#', sizeof buffer);
    s.CopyToCString(buffer);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("AC*g\0", 5));
}

TEST(SequenceTests, CharacterClassesOverAllBytes)
{
    // Covers every char value, including the negative ones of a signed char.
    for (int value = -128; value < 128; value++)
    {
        const char c = static_cast<char>(value);
        // strchr matches the terminator when given '\0', so NUL has to be excluded explicitly.
        const bool strict = c != '\0' && strchr("ACGTacgt", c) != nullptr;
        const bool nx = c != '\0' && strchr("ACGTNXacgtnx", c) != nullptr;
        EXPECT_EQ(Sequence::IsBase(c), strict) << value;
        EXPECT_EQ(Sequence::IsBaseNX(c), nx) << value;
        const char complement = Sequence::ComplementBase(c);
        // ComplementBase must undo itself for every byte and change exactly the eight strict
        // bases.
        EXPECT_EQ(Sequence::ComplementBase(complement), c) << value;
        EXPECT_EQ(complement != c, strict) << value;
    }
    EXPECT_EQ(Sequence::ComplementBase('A'), 'T');
    EXPECT_EQ(Sequence::ComplementBase('c'), 'g');
}

// Expected results of the whole-sequence tests.
struct BaseTestCase
{
    std::string bases;
    bool onlyBases;
    bool onlyUpper;
};

TEST(SequenceTests, WholeSequence)
{
    // An empty sequence passes both tests; pads, digits, spaces, N and X fail both.
    const BaseTestCase cases[] = {
        {"ACGT", true, true},      {"", true, true},       {"ACGN", false, false},
        {"AcGT", true, false},     {"ACGX", false, false}, {"A*C", false, false},
        {"A-C", false, false},     {"A1", false, false},   {"BDEFPQRSTUVW", false, true},
        {"H", false, false},       {"acgt", true, false},  {"AC GT", false, false},
        {"\x80\xc3", false, true}, {"\xa8", false, false},
    };
    for (const BaseTestCase& row : cases)
    {
        SCOPED_TRACE(row.bases);
        const Sequence s = Make(row.bases);
        EXPECT_EQ(s.ContainsOnlyBasesSafe(), row.onlyBases);
        EXPECT_EQ(s.OnlyUpperCaseBases(), row.onlyUpper);
        // The ranged forms over the whole length must agree with the plain forms, and
        // ContainsNonBaseSafe must be the negation of ContainsOnlyBasesSafe.
        EXPECT_EQ(s.ContainsOnlyBasesSafe(0, static_cast<int>(row.bases.size())), row.onlyBases);
        EXPECT_EQ(s.ContainsNonBaseSafe(0, static_cast<int>(row.bases.size())), !row.onlyBases);
        EXPECT_EQ(s.OnlyUpperCaseBases(0, static_cast<int>(row.bases.size())), row.onlyUpper);
    }
}

TEST(SequenceTests, Ranges)
{
    const Sequence s = Make("NACgN");
    // The second argument is a count: (1, 3) covers "ACg" at indices 1..3 and passes, while (1, 4)
    // also takes in the N at index 4.
    EXPECT_TRUE(s.ContainsOnlyBasesSafe(1, 3));
    EXPECT_FALSE(s.ContainsOnlyBasesSafe(1, 4));
    EXPECT_FALSE(s.ContainsOnlyBasesSafe(0, 2));
    EXPECT_TRUE(s.ContainsNonBaseSafe(4, 1));
    EXPECT_FALSE(s.ContainsNonBaseSafe(1, 3));
    // (1, 2) covers "AC"; with three characters the range reaches the lowercase g.
    EXPECT_TRUE(s.OnlyUpperCaseBases(1, 2));
    EXPECT_FALSE(s.OnlyUpperCaseBases(1, 3));
    // An empty range holds no offending character.
    EXPECT_TRUE(s.ContainsOnlyBasesSafe(0, 0));
    EXPECT_FALSE(s.ContainsNonBaseSafe(0, 0));
    EXPECT_TRUE(s.OnlyUpperCaseBases(4, 0));
    // Ranges reaching outside are cut to the sequence.
    const Sequence bases = Make("ACGT");
    // (-2, 4) keeps only indices 0..1; (5, 10) starts at the end of "NACgN", covers nothing and
    // therefore passes.
    EXPECT_TRUE(bases.ContainsOnlyBasesSafe(-2, 4));
    EXPECT_TRUE(bases.ContainsOnlyBasesSafe(2, 100));
    EXPECT_TRUE(s.ContainsOnlyBasesSafe(5, 10));
    EXPECT_TRUE(s.ContainsOnlyBasesSafe(9, 2));
    // Indices -9..-8 lie wholly before the start, leaving an empty range with no non-base in it.
    EXPECT_FALSE(s.ContainsNonBaseSafe(-9, 2));
    EXPECT_FALSE(s.ContainsOnlyBasesSafe(3, 100));
    EXPECT_FALSE(s.OnlyUpperCaseBases(-1, 3));
}

// Input and expected outputs of ComputeGCStats, and the bases it must leave behind.
struct GCCase
{
    std::string bases;
    int length;
    int gc;
    int cpg;
    std::string after;
};

TEST(SequenceStatistics, GCStatsLowerCaseInPlace)
{
    // length counts pads too, gc counts C and G in either case, and cpg counts a C directly
    // followed by a G; a pad between them, as in "C*G", breaks the pair. "ACGCG" holds pairs at
    // 1..2 and 3..4.
    const GCCase cases[] = {
        {"ACGCG", 5, 4, 2, "acgcg"}, {"C", 1, 1, 0, "c"},       {"", 0, 0, 0, ""},
        {"C*G", 3, 2, 0, "c*g"},     {"CGcg", 4, 4, 2, "cgcg"}, {"GC-AT", 5, 2, 0, "gc-at"},
        {"NCGN", 4, 2, 1, "ncgn"},   {"AAT", 3, 0, 0, "aat"},
    };
    for (const GCCase& row : cases)
    {
        SCOPED_TRACE(row.bases);
        Sequence s = Make(row.bases);
        // The outputs start at -1, so even the empty row proves that each one is written.
        int length = -1;
        int gc = -1;
        int cpg = -1;
        s.ComputeGCStats(length, gc, cpg);
        EXPECT_EQ(length, row.length);
        EXPECT_EQ(gc, row.gc);
        EXPECT_EQ(cpg, row.cpg);
        // Computing the statistics lower-cases the sequence in place.
        EXPECT_EQ(Bases(s), row.after);
    }
}

TEST(SequenceSearch, Find)
{
    // Find returns the first index of an exact, case-sensitive match, or -1; an empty pattern
    // matches at 0, even in an empty sequence. In "AAAAAAAC" the hit at 4 follows several partial
    // matches.
    const struct
    {
        std::string bases;
        std::string pattern;
        int expected;
    } cases[] = {
        {"ACGTACGT", "GTA", 2},
        {"ACGTACGT", "CGT", 1},
        {"ACGTACGT", "GT", 2},
        {"ACGTACGT", "TT", -1},
        {"ACGT", "ACGTA", -1},
        {"ACGT", "", 0},
        {"", "", 0},
        {"", "A", -1},
        {"ACGT", "gt", -1},
        {"AC*GT", "C*G", 1},
        {"AAAAAAAC", "AAAC", 4},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.bases + "/" + row.pattern);
        const Sequence s = Make(row.bases);
        // Both overloads, the pointer range and the Sequence, must give the same answer.
        EXPECT_EQ(s.Find(row.pattern.data(), row.pattern.data() + row.pattern.size()),
                  row.expected);
        EXPECT_EQ(s.Find(Make(row.pattern)), row.expected);
    }
}

// Row for FindEndOf: expected is the index of the match's last character, or -1.
struct FindEndOfCase
{
    const char* name;
    std::string bases;
    std::string tag;
    int expected;
    bool reversed; // expected flag; a miss must leave the starting value
};

TEST(SequenceSearch, FindEndOf)
{
    // "TTGCAAT" holds GCA at 2..4, giving 4. "ggatgg" lacks "cat" but holds its reverse complement
    // "atg" at 2..4, so it gives 4 with the flag set. In "CATccATG" the forward ATG ending at 7 is
    // chosen even though a reverse match sits earlier.
    const FindEndOfCase cases[] = {
        {"Forward", "TTGCAAT", "GCA", 4, false},
        {"ForwardIgnoresCase", "TTgcAAT", "GcA", 4, false},
        {"ReverseOnly", "ggatgg", "cat", 4, true},
        {"ForwardWinsOverReverse", "CATccATG", "ATG", 7, false},
        {"AtEnd", "AACGT", "CGT", 4, false},
        {"Miss", "AAAA", "GC", -1, false},
        {"TagLongerThanSequence", "AC", "ACG", -1, false},
    };
    for (const FindEndOfCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        // Each row runs with both starting flag values, so a miss is shown to leave either value
        // untouched.
        for (bool start : {false, true})
        {
            Sequence s = Make(row.bases);
            const Sequence tag = Make(row.tag);
            bool reversed = start;
            EXPECT_EQ(s.FindEndOf(tag, reversed), row.expected);
            EXPECT_EQ(reversed, row.expected < 0 ? start : row.reversed);
            std::string lower = row.bases;
            for (char& c : lower)
            {
                c = static_cast<char>(tolower(c));
            }
            // The search lower-cases the sequence it searches but leaves the tag as given.
            EXPECT_EQ(Bases(s), lower);
            EXPECT_EQ(Bases(tag), row.tag);
        }
    }
}

// Row for FindEndOfTag: the sequence, the tag and a window from..to of the tag (to exclusive),
// with the position, flag and tag expected afterwards.
struct FindEndOfTagCase
{
    const char* name;
    std::string bases;
    std::string tag;
    int from;
    int to;
    int position; // 99: not written
    bool reversed;
    std::string tagAfter;
};

TEST(SequenceSearch, FindEndOfTag)
{
    // Forward, the position is the index just after the window's match: "GC" of "xGCx" matches
    // "TTGCAAT" at 2..3, giving 4, and "CAA" at 3..5 gives 6. Reverse, it is the start of the
    // match of the window's image, as the two reverse rows show. A window with from or to past the
    // tag, or from after to, runs no search.
    const FindEndOfTagCase cases[] = {
        {"ForwardWindow", "TTGCAAT", "xGCx", 1, 3, 4, false, "xgcx"},
        {"ForwardWholeTag", "TTGCAAT", "CAA", 0, 3, 6, false, "caa"},
        // Reverse complement of GGTAC is GTACC; the image of window 0..1 (GG) is 3..4 (CC).
        {"ReverseImageAtEnd", "CCA", "GGTAC", 0, 2, 0, true, "ggtac"},
        // Window 3..4 (TT) of ACGTT images to 0..1 (AA) of AACGT; nothing before the tag.
        {"ReverseImageAtStart", "gAAg", "ACGTT", 3, 5, 1, true, "acgtt"},
        {"ReverseMiss", "CCCC", "AT", 0, 2, -1, true, "at"},
        {"EmptyWindow", "ACGT", "ACGT", 2, 2, 0, false, "acgt"},
        {"FromPastTag", "ACGT", "AC", 3, 3, 99, false, "AC"},
        {"ToPastTag", "ACGT", "AC", 0, 3, 99, false, "AC"},
        {"FromAfterTo", "ACGT", "ACG", 2, 1, 99, false, "ACG"},
    };
    for (const FindEndOfTagCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        Sequence s = Make(row.bases);
        Sequence tag = Make(row.tag);
        int position = 99;
        // Starting the flag at the opposite of the expected value proves that it is written in
        // every row, misses and refused windows included.
        bool reversed = !row.reversed;
        s.FindEndOfTag(tag, row.from, row.to, position, reversed);
        EXPECT_EQ(position, row.position);
        EXPECT_EQ(reversed, row.reversed);
        // As the tagAfter column shows, the tag is lower-cased as well whenever the search runs.
        EXPECT_EQ(Bases(tag), row.tagAfter);
        // The sequence is lower-cased exactly when the search ran.
        std::string expected = row.bases;
        if (row.position != 99)
        {
            for (char& c : expected)
            {
                c = static_cast<char>(tolower(c));
            }
        }
        EXPECT_EQ(Bases(s), expected);
    }
}

TEST(SequencePrinting, PrintAndPrintSeq)
{
    const Sequence s = Make("AC*", "r1", "d");
    // Records the text at each sync, so the test can see which writes were followed by a flush.
    FlushRecorder recorder;
    std::ostream out(&recorder);
    // Print writes the name, a space and the description on one line, then the bases on the next;
    // PrintSeq writes the bases line alone.
    s.Print(out);
    s.PrintSeq(out);
    EXPECT_EQ(recorder.str(), "r1 d\nAC*\nAC*\n");
    // The header line alone is flushed; the bases are not.
    EXPECT_EQ(recorder.mFlushedAt, std::vector<std::string>{"r1 d\n"});

    std::ostringstream empty;
    // With an empty name, description and bases, the separating space and both newlines are still
    // written.
    Make("").Print(empty);
    EXPECT_EQ(empty.str(), " \n\n");
}

} // namespace
