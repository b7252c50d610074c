// Tests of the sampled-word search engine: places, drops, Add against Create, sampling, results,
// counters, and the compact index against a plain one-record-per-number model.
#include "overlap/HashSampleSearchEngine.h"

#include "foundation/tests/SequenceFixtures.h"
#include "overlap/SeqSampler.h"
#include "overlap/tests/CoutCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Tuple = std::tuple<int, int, int, int, int>;

// Flattens results in their stored order into (source, query, sample, query place, source place)
// tuples, so a whole result list can be checked with one EXPECT_EQ.
std::vector<Tuple> Tuples(const SampleSearchResultVec& v)
{
    std::vector<Tuple> out;
    for (const SampleSearchResult& r : v.mResults)
    {
        out.emplace_back(r.mSourceIdx, r.mQueryIdx, r.mSampleIdx, r.mQueryLoc, r.mSourceLoc);
    }
    return out;
}

// Lists a word's (place, source) pairs from its record. A negative RecordOf means the word was
// never indexed, and the list then stays empty. This lets the tests tell an absent word apart from
// one whose record holds no places.
std::vector<std::pair<int, int>> Places(const HashSampleSearchEngine& e, const std::string& word)
{
    std::vector<std::pair<int, int>> out;
    const int r = e.RecordOf(Make(word));
    if (r >= 0)
    {
        const SampleInfo info = e.mSampleInfos.Get(r);
        for (size_t i = 0; i < info.mLocations.size(); ++i)
        {
            out.emplace_back(info.mLocations[i], info.mSources[i]);
        }
    }
    return out;
}

// Sets only the three settings the tests vary. The default of 100 samples per kb gives a query
// step of 10 bases. A limit of -1 keeps every place.
HashSampleSearchEngine Engine(int k, int samplesPerKb = 100, int maxLocations = -1)
{
    HashSampleSearchEngine e;
    e.mSampleSize = k;
    e.mSamplesPerKb = samplesPerKb;
    e.mMaxLocations = maxLocations;
    return e;
}

// The engine as first written down: a SampleInfo for every record number, reserved ones
// included, words as strings, windows made by the sampler and by GetSubSequence, samples made
// into a collection.
struct PlainEngine
{
    PlainEngine(int k, int samplesPerKb, int maxLocations)
        : mSampleSize(k), mSamplesPerKb(samplesPerKb), mMaxLocations(maxLocations)
    {}

    // Plays the role of k: the length of every indexed window and query sample.
    int mSampleSize;
    int mSamplesPerKb;
    int mMaxLocations;
    // Counts places refused because the word's record already held mMaxLocations places.
    int mNumDropped = 0;
    // Set to 0 by each Create and Add; each Search adds its sample count.
    int mNumQuerySamples = 0;
    // Maps each word, held as its bases, to its record number.
    std::map<std::string, int> mSampleHash;
    // One entry per record number, including numbers reserved by Add or Create that no word ever
    // took.
    std::vector<SampleInfo> mSampleInfos;

    // A new word takes record `next`, and `next` then moves on. The vector grows when `next` runs
    // past the reserved numbers; Create of one sequence reserves none. The first place of a new
    // word is stored before any limit check, which is why a limit of 0 still keeps one place. For
    // a known word the limit is compared as unsigned, so -1 becomes the largest value and nothing
    // is dropped.
    void Store(const std::string& word, int place, int source, int& next)
    {
        auto found = mSampleHash.find(word);
        if (found == mSampleHash.end())
        {
            if (static_cast<size_t>(next) >= mSampleInfos.size())
            {
                mSampleInfos.resize(static_cast<size_t>(next) + 1);
            }
            mSampleInfos[static_cast<size_t>(next)].mLocations.push_back(place);
            mSampleInfos[static_cast<size_t>(next)].mSources.push_back(source);
            mSampleHash[word] = next++;
            return;
        }
        SampleInfo& info = mSampleInfos[static_cast<size_t>(found->second)];
        if (info.mLocations.size() < static_cast<unsigned>(mMaxLocations))
        {
            info.mLocations.push_back(place);
            info.mSources.push_back(source);
        }
        else
        {
            ++mNumDropped;
        }
    }
    // Each window's place is its index in the sampler's output. The source is the number the
    // caller passes.
    void Windows(const Sequence& s, int source, int& next)
    {
        SequenceVector windows;
        SeqSampler().FastFragmentSeq(mSampleSize, s, windows);
        for (size_t i = 0; i < windows.mSeqs.size(); ++i)
        {
            Store(Bases(windows.mSeqs[i]), static_cast<int>(i), source, next);
        }
    }
    // Reserves no numbers, so only the words met get records; after a fresh engine the size equals
    // the word count.
    void Create(const Sequence& s)
    {
        mNumQuerySamples = 0;
        int next = static_cast<int>(mSampleInfos.size());
        Windows(s, 0, next);
    }
    // Reserves TotalBases() numbers for the whole collection before the range is clamped to valid
    // indices. Example: three 4-base sequences reserve 12 even when only sequences 1 and 2 are
    // read. The source of each window is its sequence's index.
    void Create(const SequenceVector& v, int first, int last)
    {
        mNumQuerySamples = 0;
        int next = static_cast<int>(mSampleInfos.size());
        mSampleInfos.resize(mSampleInfos.size() + static_cast<size_t>(v.TotalBases()));
        for (int s = std::max(first, 0); s <= std::min(last, int(v.mSeqs.size()) - 1); ++s)
        {
            Windows(v.mSeqs[static_cast<size_t>(s)], s, next);
        }
    }
    // Reserves one number per base, and at least one so an empty sequence still gets a record. The
    // do-while runs once even when the sequence is shorter than k, so "ACG" with k 4 stores the
    // single word "ACG" at place 0. A 12-base sequence with k 4 gives starts 0 to 8.
    void Add(const Sequence& s, int source)
    {
        mNumQuerySamples = 0;
        int next = static_cast<int>(mSampleInfos.size());
        const int length = static_cast<int>(s.mBases.size());
        mSampleInfos.resize(mSampleInfos.size() + static_cast<size_t>(std::max(length, 1)));
        int start = 0;
        int end = mSampleSize - 1;
        do
        {
            Sequence word;
            s.GetSubSequence(word, start, end);
            Store(Bases(word), start, source, next);
            ++start;
            ++end;
        } while (end < length);
    }
    // Truncated division: 100 per kb gives 10, 250 gives 4, 3 gives 333, 7 gives 142.
    int Step() const { return static_cast<int>(1000.0 / mSamplesPerKb); }
    // One result per stored place, in stored order. The query place is the sample index times the
    // step.
    void Hits(const std::string& word, int q, int i, SampleSearchResultVec& results)
    {
        auto found = mSampleHash.find(word);
        if (found != mSampleHash.end())
        {
            const SampleInfo& info = mSampleInfos[static_cast<size_t>(found->second)];
            for (size_t j = 0; j < info.mLocations.size(); ++j)
            {
                results.mResults.push_back(
                    {info.mSources[j], q, i, i * Step(), info.mLocations[j]});
            }
        }
    }
    // Works on a copy of each query, so a reverse search never changes the caller's sequence.
    // Sample i exists only if i < length/step and its k bases fit. Example: length 100, step 10, k
    // 16 gives starts 0 to 80, because start 90 would end at 106. Since the kept samples form a
    // prefix, a sample's index times the step is its start. The return value counts samples, not
    // hits.
    int Search(const SequenceVector& queries, bool reverse, SampleSearchResultVec& results)
    {
        int total = 0;
        for (size_t q = 0; q < queries.mSeqs.size(); ++q)
        {
            Sequence query = queries.mSeqs[q];
            if (reverse)
            {
                query.ReverseComplement();
            }
            SequenceVector samples;
            const int length = static_cast<int>(query.mBases.size());
            for (int i = 0; i < length / Step(); ++i)
            {
                if (i * Step() + mSampleSize <= length)
                {
                    samples.AddSubSequence(query, i * Step(), i * Step() + mSampleSize - 1);
                }
            }
            mNumQuerySamples += static_cast<int>(samples.mSeqs.size());
            total += static_cast<int>(samples.mSeqs.size());
            for (size_t i = 0; i < samples.mSeqs.size(); ++i)
            {
                Hits(Bases(samples.mSeqs[i]), static_cast<int>(q), static_cast<int>(i), results);
            }
        }
        return total;
    }
};

// Each character is picked by rng() modulo the alphabet size. A fixed seed makes every failure
// reproducible.
std::string RandomBases(std::mt19937& rng, int length, const std::string& alphabet)
{
    std::string s;
    for (int i = 0; i < length; ++i)
    {
        s += alphabet[rng() % alphabet.size()];
    }
    return s;
}

} // namespace

TEST(HashSampleSearchEngine, AddKeepsPlacesUpToTheLimit)
{
    struct Row
    {
        int maxLocations;
        std::vector<std::pair<int, int>> acgt;
        int dropped;
    };
    // "ACGTACGTACGT" with k 4 has nine windows over four words, five of them repeats. ACGT sits at
    // 0, 4 and 8. A limit of 2 drops only its third place; a limit of 1 drops all five repeats.
    const Row rows[] = {
        {-1, {{0, 3}, {4, 3}, {8, 3}}, 0},
        {2, {{0, 3}, {4, 3}}, 1},
        {1, {{0, 3}}, 5},
        {0, {{0, 3}}, 5}, // 0 behaves like 1: the first place is always kept
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE("mMaxLocations " + std::to_string(row.maxLocations));
        HashSampleSearchEngine e = Engine(4, 100, row.maxLocations);
        e.Add(Make("ACGTACGTACGT"), 3);
        EXPECT_EQ(Places(e, "ACGT"), row.acgt);
        EXPECT_EQ(e.mNumDropped, row.dropped);
        // New words take the reserved numbers in order; one number per character is reserved.
        EXPECT_EQ(e.RecordOf(Make("ACGT")), 0);
        EXPECT_EQ(e.RecordOf(Make("CGTA")), 1);
        EXPECT_EQ(e.RecordOf(Make("TACG")), 3);
        // Twelve numbers are reserved for twelve bases but only 0 to 3 are taken, so record 4
        // exists with no places.
        EXPECT_EQ(e.mSampleInfos.size(), 12);
        EXPECT_TRUE(e.mSampleInfos.Get(4).mLocations.empty());
    }
}

TEST(HashSampleSearchEngine, AddAgainstCreate)
{
    // Add indexes N and X windows as words; Create files them all under the empty word.
    HashSampleSearchEngine added = Engine(2);
    added.Add(Make("ACNGTxA"), 0);
    EXPECT_EQ(Places(added, "CN"), (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(Places(added, "xA"), (std::vector<std::pair<int, int>>{{5, 0}}));
    EXPECT_EQ(added.RecordOf(Make("")), -1);

    HashSampleSearchEngine created = Engine(2, 100, 2);
    created.Create(Make("ACNGTxA"));
    EXPECT_EQ(created.RecordOf(Make("CN")), -1);
    EXPECT_EQ(Places(created, ""), (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}}));
    // The empty word's places count against the limit too.
    EXPECT_EQ(created.mNumDropped, 2);
    // Create numbers only the words it meets: AC, the empty word, GT.
    EXPECT_EQ(created.mSampleInfos.size(), 3);
    EXPECT_EQ(created.RecordOf(Make("GT")), 2);

    // Short and empty sequences give one word each, in a record that exists.
    HashSampleSearchEngine shortOnes = Engine(4);
    shortOnes.Add(Make("ACG"), 1);
    shortOnes.Add(Make(""), 2);
    EXPECT_EQ(Places(shortOnes, "ACG"), (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(Places(shortOnes, ""), (std::vector<std::pair<int, int>>{{0, 2}}));
    // The first Add reserved 0 to 2 and "ACG" took 0. The empty sequence reserved one more number,
    // 3, which the empty word took, giving 4 records.
    EXPECT_EQ(shortOnes.RecordOf(Make("")), 3);
    EXPECT_EQ(shortOnes.mSampleInfos.size(), 4);
    // A sequence shorter than k gives no window to Create.
    HashSampleSearchEngine none = Engine(4);
    none.Create(Make("ACG"));
    EXPECT_EQ(none.mSampleHash.size(), 0u);
}

TEST(HashSampleSearchEngine, CreateFromACollection)
{
    SequenceVector v;
    v.mSeqs.push_back(Make("AAAT"));
    v.mSeqs.push_back(Make("ATTT"));
    v.mSeqs.push_back(Make("AATG"));
    HashSampleSearchEngine e = Engine(3);
    // Clamped to the collection; records numbered from 0 on a new engine.
    e.Create(v, 1, 7);
    EXPECT_EQ(e.mSampleInfos.size(), 12);
    EXPECT_EQ(e.RecordOf(Make("ATT")), 0);
    EXPECT_EQ(e.RecordOf(Make("TTT")), 1);
    EXPECT_EQ(e.RecordOf(Make("AAT")), 2);
    EXPECT_EQ(e.RecordOf(Make("AAA")), -1);
    EXPECT_EQ(Places(e, "ATG"), (std::vector<std::pair<int, int>>{{1, 2}}));
    // On an engine that holds an index, new words get numbers after the existing ones.
    e.Create(v, -3, 0);
    EXPECT_EQ(e.RecordOf(Make("AAA")), 12);
    EXPECT_EQ(Places(e, "AAT"), (std::vector<std::pair<int, int>>{{0, 2}, {1, 0}}));
    EXPECT_EQ(e.mSampleInfos.size(), 24);
}

TEST(HashSampleSearchEngine, AddReportsEvery100000Bases)
{
    HashSampleSearchEngine e = Engine(16, 100, 1);
    std::string bases(250000, 'A');
    CoutCapture capture;
    e.Add(Make(bases), 0);
    EXPECT_EQ(capture.Text(), "100000 bp in hash.\n200000 bp in hash.\n");
    // 250000 bases with k 16 give 249985 windows of one word. With a limit of 1 every window but
    // the first is dropped, which is 250000 - 16.
    EXPECT_EQ(e.mNumDropped, 250000 - 16);
}

TEST(HashSampleSearchEngine, SamplingStride)
{
    struct Row
    {
        const char* name;
        int k;
        int samplesPerKb;
        int length;
        std::vector<int> starts;
    };
    // Expected starts follow the step and fit rules. Step 333 over 1000 bases gives i < 3. Step
    // 142 over 400 bases gives i < 2. Step 1 over 5 bases with k 3 gives starts 0 to 2 only. Nine
    // bases with step 10 give no sample. Twelve bases with k 16 give none either.
    const Row rows[] = {
        {"last sample would run past the end", 16, 100, 100, {0, 10, 20, 30, 40, 50, 60, 70, 80}},
        {"query shorter than the step", 16, 100, 9, {}},
        {"query shorter than k", 16, 100, 12, {}},
        {"step 333", 4, 3, 1000, {0, 333, 666}},
        {"step 142", 100, 7, 400, {0, 142}},
        {"step 1", 3, 1000, 5, {0, 1, 2}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        HashSampleSearchEngine e = Engine(row.k, row.samplesPerKb);
        std::mt19937 rng(11);
        const Sequence q = Make(RandomBases(rng, row.length, "ACGT"));
        SequenceVector samples;
        // SampleQuery appends, so the caller's first entry must survive in front of the new
        // samples.
        samples.mSeqs.push_back(Make("kept"));
        e.SampleQuery(q, samples);
        ASSERT_EQ(samples.mSeqs.size(), row.starts.size() + 1);
        for (size_t i = 0; i < row.starts.size(); ++i)
        {
            const Sequence& s = samples.mSeqs[i + 1];
            EXPECT_EQ(Bases(s), Bases(q).substr(static_cast<size_t>(row.starts[i]),
                                                static_cast<size_t>(row.k)));
            EXPECT_EQ(s.mName, "");
            EXPECT_EQ(s.mDescription, "");
        }
        // The query indexed as a source: every sample hits its own place.
        e.Add(q, 5);
        SampleSearchResultVec results;
        EXPECT_EQ(e.Search(q, results), static_cast<int>(row.starts.size()));
        const std::vector<Tuple> found = Tuples(results);
        for (size_t i = 0; i < row.starts.size(); ++i)
        {
            const Tuple own{5, 0, static_cast<int>(i), row.starts[i], row.starts[i]};
            EXPECT_NE(std::find(found.begin(), found.end(), own), found.end()) << i;
        }
        for (const SampleSearchResult& r : results.mResults)
        {
            EXPECT_EQ(r.mQueryLoc, row.starts[static_cast<size_t>(r.mSampleIdx)]);
        }
    }
}

TEST(HashSampleSearchEngine, SamplesLongerThanTheQueryAreNotTaken)
{
    // Words near the largest size: a sample past the first one would end beyond the query.
    for (int k : {2147483647, 2147483647 - 5, 2147483647 - 20})
    {
        SCOPED_TRACE("k " + std::to_string(k));
        HashSampleSearchEngine e = Engine(k, 100);
        const Sequence q = Make(std::string(30, 'A'));
        e.Add(q, 0);
        SequenceVector samples;
        e.SampleQuery(q, samples);
        EXPECT_TRUE(samples.mSeqs.empty());
        SampleSearchResultVec results;
        EXPECT_EQ(e.Search(q, results), 0);
        EXPECT_EQ(e.SearchRev(q, results), 0);
        EXPECT_TRUE(results.mResults.empty());
    }
}

TEST(HashSampleSearchEngine, ValuesOutsideTheRangeTakeNoSamples)
{
    struct Row
    {
        int k;
        int samplesPerKb;
        const char* message;
    };
    // Each bad setting writes its own warning to stderr. Search then returns 0 and leaves the
    // results and the sample counter untouched.
    const Row rows[] = {
        {16, 0, "WARNING: mSamplesPerKb=0 is outside 1 to 1000: no samples taken.\n"},
        {16, 1001, "WARNING: mSamplesPerKb=1001 is outside 1 to 1000: no samples taken.\n"},
        {16, -4, "WARNING: mSamplesPerKb=-4 is outside 1 to 1000: no samples taken.\n"},
        {0, 100, "WARNING: mSampleSize=0 is below 1: no samples taken.\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.message);
        HashSampleSearchEngine e = Engine(row.k, row.samplesPerKb);
        SampleSearchResultVec results;
        testing::internal::CaptureStderr();
        EXPECT_EQ(e.Search(Make(std::string(500, 'A')), results), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.message);
        EXPECT_TRUE(results.mResults.empty());
        EXPECT_EQ(e.mNumQuerySamples, 0);
    }
    // With k below 1, Add and Create each warn once and reserve no records.
    HashSampleSearchEngine e = Engine(-1);
    testing::internal::CaptureStderr();
    e.Add(Make("ACGT"), 0);
    e.Create(Make("ACGT"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "WARNING: mSampleSize=-1 is below 1: no windows indexed.\n"
              "WARNING: mSampleSize=-1 is below 1: no windows indexed.\n");
    EXPECT_EQ(e.mSampleInfos.size(), 0);
}

TEST(HashSampleSearchEngine, ResultsAndTheirOrder)
{
    // The three sources hold ACGT at place 4 of source 0, places 0 and 8 of source 1, and place 8
    // of source 2.
    HashSampleSearchEngine e = Engine(4, 250); // step 4
    e.Add(Make("GGGGACGTCCCC"), 0);
    e.Add(Make("ACGTTTTTACGT"), 1);
    e.Add(Make("TTTTCCCCACGT"), 2);
    SampleSearchResultVec results;
    // Samples ACGT, CCCC, GGGG of query 1 of the collection.
    SequenceVector queries;
    queries.mSeqs.push_back(Make("AAAA"));
    queries.mSeqs.push_back(Make("ACGTCCCCGGGG"));
    // The query "AAAA" gives one sample with no hit. The query "ACGTCCCCGGGG" gives three samples,
    // at 0, 4 and 8, for 4 samples in all. Hits come in query order, then sample order, then the
    // record's stored order.
    EXPECT_EQ(e.Search(queries, results), 4);
    const std::vector<Tuple> found = {{0, 1, 0, 0, 4}, {1, 1, 0, 0, 0}, {1, 1, 0, 0, 8},
                                      {2, 1, 0, 0, 8}, {0, 1, 1, 4, 8}, {2, 1, 1, 4, 4},
                                      {0, 1, 2, 8, 0}};
    EXPECT_EQ(Tuples(results), found);
    // Stable: by source, then place, then order of appending.
    results.mResults.push_back({1, 9, 9, 9, 0});
    results.SortBySourceLoc();
    results.SortBySourceIdx();
    EXPECT_EQ(Tuples(results), (std::vector<Tuple>{{0, 1, 2, 8, 0},
                                                   {0, 1, 0, 0, 4},
                                                   {0, 1, 1, 4, 8},
                                                   {1, 1, 0, 0, 0},
                                                   {1, 9, 9, 9, 0},
                                                   {1, 1, 0, 0, 8},
                                                   {2, 1, 1, 4, 4},
                                                   {2, 1, 0, 0, 8}}));

    // The reverse search counts query positions on the reverse complement.
    SampleSearchResultVec rev;
    // TTTTACGT gives TTTT at query place 0 and ACGT at 4. TTTT is stored at places 3 and 4 of
    // source 1 and place 0 of source 2.
    Sequence q = Make("ACGTAAAA"); // reverse complement TTTTACGT
    EXPECT_EQ(e.SearchRev(q, rev), 2);
    EXPECT_EQ(Bases(q), "ACGTAAAA");
    EXPECT_EQ(Tuples(rev), (std::vector<Tuple>{{1, 0, 0, 0, 3},
                                               {1, 0, 0, 0, 4},
                                               {2, 0, 0, 0, 0},
                                               {0, 0, 1, 4, 4},
                                               {1, 0, 1, 4, 0},
                                               {1, 0, 1, 4, 8},
                                               {2, 0, 1, 4, 8}}));

    // A single word, and the caller's samples.
    SampleSearchResultVec single;
    // The whole word is looked up with query and sample index 0. "CCC" has no record and adds
    // nothing.
    e.SearchSingle(Make("CCCC"), single);
    e.SearchSingle(Make("CCC"), single);
    EXPECT_EQ(Tuples(single), (std::vector<Tuple>{{0, 0, 0, 0, 8}, {2, 0, 0, 0, 4}}));
    SequenceVector samples;
    samples.mSeqs.push_back(Make("TTTT"));
    samples.mSeqs.push_back(Make("GGGG"));
    SampleSearchResultVec own;
    // The caller's samples are numbered by their index, so GGGG at index 1 gets query place 4 from
    // step 4. The return value is the number of samples given.
    EXPECT_EQ(e.SearchWithSamples(samples, own), 2);
    EXPECT_EQ(
        Tuples(own),
        (std::vector<Tuple>{{1, 0, 0, 0, 3}, {1, 0, 0, 0, 4}, {2, 0, 0, 0, 0}, {0, 0, 1, 4, 0}}));
}

TEST(HashSampleSearchEngine, CountersAcrossCalls)
{
    HashSampleSearchEngine e = Engine(4, 250);
    e.Add(Make("ACGTACGT"), 0);
    SampleSearchResultVec results;
    // "ACGTACGT" gives two ACGT samples, each hitting places 0 and 4 of source 0, for 4 results.
    // The reverse complement of the 7-base query gives one sample, CGTA, with one hit.
    EXPECT_EQ(e.Search(Make("ACGTACGT"), results), 2);
    EXPECT_EQ(e.SearchRev(Make("ACGTACG"), results), 1);
    EXPECT_EQ(e.mNumQuerySamples, 3);
    // Results accumulate in the caller's vector.
    EXPECT_EQ(results.mResults.size(), 5u);
    e.SearchSingle(Make("ACGT"), results);
    EXPECT_EQ(e.mNumQuerySamples, 3);
    SequenceVector samples;
    samples.mSeqs.resize(5);
    EXPECT_EQ(e.SearchWithSamples(samples, results), 5);
    // SearchWithSamples sets the counter to its own 5 samples rather than adding them to the
    // earlier 3; SearchSingle leaves it alone.
    EXPECT_EQ(e.mNumQuerySamples, 5);
    e.Add(Make("TTTT"), 1);
    EXPECT_EQ(e.mNumQuerySamples, 0);
    e.Search(Make("ACGT"), results);
    e.Create(Make("CCCC"));
    EXPECT_EQ(e.mNumQuerySamples, 0);
}

TEST(HashSampleSearchEngine, WordsAreRawBytes)
{
    // The values fit a hash that multiplies by 5 and adds each character: "AC" gives (0 * 5 + 65)
    // * 5 + 67. The character 0xff counts as -1.
    EXPECT_EQ(BasicSequenceHashF()(Make("")), 0u);
    EXPECT_EQ(BasicSequenceHashF()(Make("AC")), 65u * 5 + 67);
    // Characters are signed bytes.
    EXPECT_EQ(BasicSequenceHashF()(Make("\xff")), 0xFFFFFFFFu);
    EXPECT_TRUE(eqSeq()(Make("ACG", "x"), Make("ACG", "y")));
    EXPECT_FALSE(eqSeq()(Make("ACG"), Make("ACGT")));
    HashSampleSearchEngine e = Engine(3);
    e.Add(Make("ACGacg"), 0);
    // "ACGacg" reserves six numbers and takes 0 to 3 for ACG, CGa, Gac and acg. Case matters, so
    // "ACg" has no record.
    EXPECT_EQ(e.RecordOf(Make("acg")), 3);
    EXPECT_EQ(e.RecordOf(Make("ACg")), -1);
}

TEST(HashSampleSearchEngine, CompactIndexAnswersAsThePlainOne)
{
    for (unsigned seed = 1; seed <= 80; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        // Seeds past 40: longer words, and characters that hash as negative bytes or differ
        // only in case.
        const bool wide = seed > 40;
        const int k = 1 + static_cast<int>(rng() % (wide ? 20 : 5));
        // Limits from -1 to 3 cover no limit, the keep-first-only case of 0, and small caps.
        const int maxLocations = static_cast<int>(rng() % 5) - 1;
        const int samplesPerKb = std::vector<int>{100, 250, 500, 1000}[rng() % 4];
        HashSampleSearchEngine lean = Engine(k, samplesPerKb, maxLocations);
        PlainEngine plain(k, samplesPerKb, maxLocations);
        const std::string alphabet = wide            ? (seed % 2 ? "ACnX\x80\xff" : "aAcC")
                                     : seed % 3 == 0 ? "ACGTNx"
                                                     : "ACG";
        SequenceVector all;
        for (int call = 0; call < 8; ++call)
        {
            SequenceVector v;
            for (int i = 0; i < 3; ++i)
            {
                // Lengths of 0 to 39 include empty sequences and ones shorter than k, which take
                // the do-while and no-window paths.
                v.mSeqs.push_back(Make(RandomBases(rng, static_cast<int>(rng() % 40), alphabet)));
                all.mSeqs.push_back(v.mSeqs.back());
            }
            // Every sequence joins the query set, whichever one the drawn operation indexes.
            switch (rng() % 3)
            {
            case 0:
                lean.Add(v.mSeqs[0], call);
                plain.Add(v.mSeqs[0], call);
                break;
            case 1:
                lean.Create(v.mSeqs[1]);
                plain.Create(v.mSeqs[1]);
                break;
            default:
                lean.Create(v, 1, 2);
                plain.Create(v, 1, 2);
                break;
            }
        }
        // ASSERT, because the record loop below indexes the plain vector by the compact engine's
        // record count.
        ASSERT_EQ(lean.mSampleInfos.size(), static_cast<int>(plain.mSampleInfos.size()));
        EXPECT_EQ(lean.mNumDropped, plain.mNumDropped);
        EXPECT_EQ(lean.mSampleHash.size(), plain.mSampleHash.size());
        for (const auto& [word, record] : plain.mSampleHash)
        {
            EXPECT_EQ(lean.RecordOf(Make(word)), record) << word;
        }
        for (int r = 0; r < lean.mSampleInfos.size(); ++r)
        {
            const SampleInfo a = lean.mSampleInfos.Get(r);
            const SampleInfo& b = plain.mSampleInfos[static_cast<size_t>(r)];
            EXPECT_EQ(a.mLocations, b.mLocations) << "record " << r;
            EXPECT_EQ(a.mSources, b.mSources) << "record " << r;
        }
        // The plain model reverses inside Search. The compact engine has a separate SearchRev, so
        // both directions are compared.
        for (bool reverse : {false, true})
        {
            SampleSearchResultVec a;
            SampleSearchResultVec b;
            const int na = reverse ? lean.SearchRev(all, a) : lean.Search(all, a);
            const int nb = plain.Search(all, reverse, b);
            EXPECT_EQ(na, nb);
            EXPECT_EQ(Tuples(a), Tuples(b));
        }
        // The last operation reset both counters, and both then added the same forward and reverse
        // sample counts.
        EXPECT_EQ(lean.mNumQuerySamples, plain.mNumQuerySamples);
    }
}
