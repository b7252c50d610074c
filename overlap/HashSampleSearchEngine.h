// Exact-match seed search: every word of k characters of the sources indexed by its places,
// queries cut into words at a fixed stride and looked up.
#pragma once

#include "foundation/Sequence.h"
#include "overlap/PagedArray.h"

#include <stdint.h>

#include <vector>

// The places of one word: parallel lists, appended in pairs in the order the places were met.
struct SampleInfo
{
    std::vector<int> mLocations;
    std::vector<int> mSources;
};

// One seed hit. mQueryLoc is the sample's start in the query (on the reverse complement for a
// reverse search); mQueryIdx is 0 for the single-query forms and for the caller's samples.
struct SampleSearchResult
{
    int mSourceIdx;
    int mQueryIdx;
    int mSampleIdx;
    int mQueryLoc;
    int mSourceLoc;
};

// a before b when a's mSourceLoc is less / a's mSourceIdx is less.
bool cmpBySourceLocation(const SampleSearchResult& a, const SampleSearchResult& b);
bool cmpBySourceIdx(const SampleSearchResult& a, const SampleSearchResult& b);

// The hits of searches; the searches append and never clear.
class SampleSearchResultVec
{
  public:
    // Stable sorts: SortBySourceLoc then SortBySourceIdx orders by source, then by place in the
    // source, then by the order of appending.
    void SortBySourceLoc();
    void SortBySourceIdx();

    std::vector<SampleSearchResult> mResults;
};

// The hash of a word's characters: h = 5 h + c over the characters as signed bytes, 32 bits.
struct BasicSequenceHashF
{
    uint32_t operator()(const Sequence& s) const;
};

// Word equality: the same number of characters and the same characters.
struct eqSeq
{
    bool operator()(const Sequence& a, const Sequence& b) const;
};

// Words are raw bytes: case counts, and N, X and pads are ordinary characters.
//
// The index is kept compactly. The characters of each indexed sequence are kept once; each
// distinct word has a record that points at its first window there and holds its first place,
// further places going to a shared list; a record exists only for a word that was met. Records
// still carry the numbers that the operations hand out, reserved empty records included (Add
// reserves one per character of its sequence), so RecordOf and mSampleInfos.Get answer exactly
// as a list with one SampleInfo per number would.
class HashSampleSearchEngine
{
  public:
    // Record number -> places, for the records that words use.
    class SampleInfoList
    {
      public:
        // Number of records, empty reserved ones included.
        int size() const { return mSize; }
        // The places of record number r, empty for a reserved or unknown number.
        SampleInfo Get(int r) const;

      private:
        friend class HashSampleSearchEngine;
        struct Record
        {
            uint64_t mWordStart;
            int32_t mWordLength;
            int32_t mFirstLocation;
            int32_t mFirstSource;
            uint32_t mCount;
            uint32_t mMoreHead;
            uint32_t mMoreTail;
        };
        struct Place
        {
            int32_t mLocation;
            int32_t mSource;
            uint32_t mNext;
        };
        // A run of records whose numbers follow one another.
        struct Run
        {
            uint32_t mFirstRecord;
            int32_t mFirstNumber;
        };
        uint32_t NewRecord(int number, uint64_t wordStart, int wordLength, int location,
                           int source);
        void AddPlace(uint32_t record, int location, int source);
        int NumberOf(uint32_t record) const;

        PagedArray<Record> mRecords;
        PagedArray<Place> mMore;
        std::vector<Run> mRuns;
        int mSize = 0;
    };

    // Word -> record, open addressing on the words' own hash.
    class SampleWordMap
    {
      public:
        size_t size() const { return mCount; }

      private:
        friend class HashSampleSearchEngine;
        struct Slot
        {
            uint32_t mRecordPlusOne;
            uint32_t mHash;
        };
        // Room for the given number of words without growing.
        void Reserve(size_t words);
        PagedArray<Slot> mSlots;
        // The characters of every indexed sequence, one after the other; a word is a stretch
        // of them.
        PagedArray<char> mWords;
        size_t mCount = 0;
        size_t mMask = 0;
    };

    // Indexes the windows of k characters of s as source 0; a window holding N or X (in either
    // case) is filed under the empty word, which no sample matches. New words get records after
    // the existing ones. Sets mNumQuerySamples to 0 and asks room for mHashSizeHint words.
    void Create(const Sequence& s);
    // The same for elements first to last (both included, clamped to the collection), each
    // under its own index, with records numbered from the current count on, after reserving
    // as many as the collection has characters.
    void Create(const SequenceVector& seqs, int first, int last);
    // Indexes every window of k characters of s under sourceIdx, N and X included; a sequence
    // shorter than k gives one word, the whole sequence (an empty one the empty word). Reserves
    // max(L, 1) record numbers, handed to the new words in order. Writes "<n> bp in hash." after
    // the window ending at n - 1 for every multiple n of 100000. Sets mNumQuerySamples to 0.
    void Add(const Sequence& s, int sourceIdx);

    // Appends the samples of q: k characters at every step = 1000 / mSamplesPerKb characters,
    // those that fit; no name, no description.
    void SampleQuery(const Sequence& q, SequenceVector& samples) const;

    // Appends a result for every stored place of every sample of the queries that is indexed,
    // in the order query, sample, place; adds the samples taken to mNumQuerySamples and returns
    // their number. The Rev forms search the reverse complement of each query (the queries stay
    // as they are). The single-query forms give mQueryIdx 0.
    int Search(const Sequence& q, SampleSearchResultVec& results);
    int SearchRev(const Sequence& q, SampleSearchResultVec& results);
    int Search(const SequenceVector& queries, SampleSearchResultVec& results);
    int SearchRev(const SequenceVector& queries, SampleSearchResultVec& results);
    // Appends (source, 0, 0, 0, place) for every stored place of the whole word.
    void SearchSingle(const Sequence& word, SampleSearchResultVec& results) const;
    // The caller's samples taken as the samples of one query: sets mNumQuerySamples to their
    // number and returns it.
    int SearchWithSamples(const SequenceVector& samples, SampleSearchResultVec& results);

    // The record number a word is filed under, -1 when it is not indexed.
    int RecordOf(const Sequence& word) const;

    // Starting values: words of 16, 100 samples per 1000 characters, no limit on the places of a
    // word, room for 193 words asked by Create.
    int mSampleSize = 16;
    int mSamplesPerKb = 100;
    SampleWordMap mSampleHash;
    SampleInfoList mSampleInfos;
    // The most places kept for one word, compared as unsigned: below 0 means no limit, 0 keeps
    // one place like 1. The first place of a word is always kept.
    int mMaxLocations = -1;
    // Places not kept because of mMaxLocations, over the engine's life.
    int mNumDropped = 0;
    int mNumQuerySamples = 0;
    int mHashSizeHint = 193;

  private:
    // The record of the word, or -1.
    int64_t Find(const char* word, int length, uint32_t hash) const;
    // Files place (location, source) of the word of length characters at mWords[wordStart];
    // a new word takes record number nextNumber, which then moves on.
    void Store(uint64_t wordStart, int length, uint32_t hash, int location, int source,
               int& nextNumber);
    // Keeps s's characters for its words and makes room for as many new words; returns where
    // the characters start in mWords.
    uint64_t KeepBases(const Sequence& s);
    // Indexes the windows of s as Create does (N/X windows under the empty word).
    void IndexWindows(const Sequence& s, int source, int& nextNumber);
    // The sampling step, 0 when mSamplesPerKb (or, for an operation that cuts words,
    // mSampleSize) is outside its range; then one line on standard error names the value.
    int SamplingStep(bool cutsWords) const;
    int SearchBases(const char* bases, int length, int queryIdx, int step,
                    SampleSearchResultVec& results) const;
    // The four Search forms: count queries, each searched as it is or reverse-complemented.
    int SearchQueries(const Sequence* queries, size_t count, bool reverse,
                      SampleSearchResultVec& results);
    void AppendPlaces(uint32_t record, int queryIdx, int sampleIdx, int queryLoc,
                      SampleSearchResultVec& results) const;

    // Scratch room of Add: the hash of every window.
    std::vector<uint32_t> mWindowHashes;
};
