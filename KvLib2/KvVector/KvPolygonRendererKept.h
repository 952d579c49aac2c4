// What the scan converter keeps of a drawing for the calls that come back to it (KvPolygonRenderer.h):
// the kept answers' store and the hash step of the keys they are found by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>

// One step of a key's hash: the word multiplied into the lane, the lane turned so that the high
// bits the product made reach the low ones, and multiplied again.
inline uint64_t KvKeyMix(uint64_t h, uint64_t v, uint64_t k)
{
    h ^= v * k;
    h = (h << 29) | (h >> 35);
    return h * 0x9E3779B97F4A7C15ull;
}

// Answers kept for drawings that come back, each with its size (1 for an answer, or the bytes it
// holds), together held to a limit. An answer larger than the limit on its own is not kept; room
// for a new one is made by dropping the answers used longest ago, those `dropFirst` picks before
// the others. An answer counts as used when it is added and, if the caller says so, when it is
// found; one never marked on finding leaves in the order it came.
//
// The answers are kept in a list, so that one stays where it is while others come and go, and a
// new one copies none of the others (an answer whose key moves only by copy would otherwise copy
// every kept one as the store grows).
template <class Answer>
class KvKeptAnswers {
public:
    explicit KvKeptAnswers(size_t limit) : m_limit(limit) {}

    // The first answer `match` takes, nullptr where none does; with `use` it counts as used now.
    template <class Match>
    Answer* Find(Match&& match, bool use)
    {
        for (Kept& k : m_kept)
            if (match(static_cast<const Answer&>(k.answer))) {
                if (use)
                    k.lastUse = ++m_uses;
                return &k.answer;
            }
        return nullptr;
    }

    // A new answer of `size`, default-made for the caller to fill, after the answers used longest
    // ago were dropped (first those `dropFirst` takes) until it fits beside the others; nullptr,
    // and nothing dropped, where it alone is past the limit.
    template <class DropFirst>
    Answer* Add(size_t size, DropFirst&& dropFirst)
    {
        if (size > m_limit)
            return nullptr;
        while (!m_kept.empty() && m_held + size > m_limit)
            Drop(Oldest(dropFirst));
        Kept& k = m_kept.emplace_back();
        k.size = size;
        k.lastUse = ++m_uses;
        m_held += size;
        return &k.answer;
    }
    Answer* Add(size_t size)
    {
        return Add(size, [](const Answer&) { return false; });
    }

    // Drops every answer `match` takes.
    template <class Match>
    void Remove(Match&& match)
    {
        for (auto it = m_kept.begin(); it != m_kept.end();)
            it = match(static_cast<const Answer&>(it->answer)) ? Drop(it) : std::next(it);
    }

    bool Empty() const { return m_kept.empty(); }

    template <class Fn>
    void ForEach(Fn&& fn) const
    {
        for (const Kept& k : m_kept)
            fn(k.answer);
    }

private:
    struct Kept {
        Answer answer{};
        size_t size = 0;
        uint64_t lastUse = 0;
    };
    using Iterator = typename std::list<Kept>::iterator;

    // The answer used longest ago among those `first` takes, else among all; the store is not empty.
    template <class First>
    Iterator Oldest(First&& first)
    {
        Iterator oldest = m_kept.end(), oldestFirst = m_kept.end();
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
            if (oldest == m_kept.end() || it->lastUse < oldest->lastUse)
                oldest = it;
            if (first(static_cast<const Answer&>(it->answer)) &&
                (oldestFirst == m_kept.end() || it->lastUse < oldestFirst->lastUse))
                oldestFirst = it;
        }
        return oldestFirst != m_kept.end() ? oldestFirst : oldest;
    }

    Iterator Drop(Iterator it)
    {
        m_held -= it->size;
        return m_kept.erase(it);
    }

    std::list<Kept> m_kept;
    size_t m_held = 0;
    size_t m_limit;
    uint64_t m_uses = 0;
};
