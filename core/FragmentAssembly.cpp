/*
 * Joins numbered pieces per slot: AddPiece() checks the slot number, Accept() decides whether the
 * piece fits and empties the slot if not, then the text is appended and Taken() moves the slot on.
 * Taken() relies on the count that Accept() stored with piece 1.
 */
#include "FragmentAssembly.h"

FragmentAssembly::FragmentAssembly(int slotCount, int maxPieces, int maxCharacters)
    : m_slots(qMax(0, slotCount))
    , m_maxPieces(qMax(1, maxPieces))
    , m_maxCharacters(qMax(0, maxCharacters))
{
}

void FragmentAssembly::Empty(Slot& slot)
{
    // resize(0) rather than clear(): the storage stays for the next text.
    slot.text.resize(0);
    slot.count = 0;
    slot.next = 0;
}

bool FragmentAssembly::Accept(Slot& slot, int count, int number, int length)
{
    if (count < 1 || count > m_maxPieces || number < 1 || number > count) {
        Empty(slot);
        return false;
    }
    // A first piece is taken whatever the slot was awaiting, so a new text replaces an unfinished
    // one.
    if (number == 1) {
        Empty(slot);
        slot.count = count;
        if (slot.text.capacity() < m_maxCharacters)
            slot.text.reserve(m_maxCharacters);
    } else if (number != slot.next || count != slot.count) {
        // An idle slot awaits 0, which no valid number equals, so a later piece without its first
        // one ends here too.
        Empty(slot);
        return false;
    }
    if (slot.text.size() + length > m_maxCharacters) {
        Empty(slot);
        return false;
    }
    return true;
}

FragmentAssembly::Result FragmentAssembly::Taken(Slot& slot)
{
    // Zero here means piece 1 was just taken. With 3 pieces next runs 2, 3, 4, and 4 exceeds the
    // count; a single piece completes at once.
    if (slot.next == 0)
        slot.next = 2;
    else
        ++slot.next;
    if (slot.next <= slot.count)
        return Partial;
    // Complete: the text stays readable, but no further piece may join it.
    slot.next = 0;
    slot.count = 0;
    return Complete;
}

template <typename Piece>
FragmentAssembly::Result FragmentAssembly::AddPiece(int slot, int count, int number, const Piece& piece)
{
    if (slot < 0 || slot >= m_slots.size())
        return Dropped;
    Slot& s = m_slots[slot];
    if (!Accept(s, count, number, piece.size()))
        return Dropped;
    s.text.append(piece);
    return Taken(s);
}

FragmentAssembly::Result FragmentAssembly::Add(int slot, int count, int number, QLatin1String piece)
{
    return AddPiece(slot, count, number, piece);
}

FragmentAssembly::Result FragmentAssembly::Add(int slot, int count, int number, const QString& piece)
{
    return AddPiece(slot, count, number, piece);
}

const QString& FragmentAssembly::Text(int slot) const
{
    static const QString none;
    if (slot < 0 || slot >= m_slots.size())
        return none;
    return m_slots.at(slot).text;
}

void FragmentAssembly::Clear()
{
    for (Slot& slot : m_slots)
        Empty(slot);
}
