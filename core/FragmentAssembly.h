#pragma once

#include <QLatin1String>
#include <QString>
#include <QVector>

// Reassembles texts that arrive in numbered pieces: the fragments of a
// multi-sentence AIS message, the sentences of a text message. Each slot
// (the message's sequence or text identifier) collects one text at a time.
//
// Piece 1 of n starts the slot's text afresh; piece k is taken only when it
// is the next one and carries the same count; piece n completes the text.
// A piece that is missing, repeated or out of order, a count that changes
// or is out of range, or a text that would grow past the bound drops what
// the slot had collected. So pieces of different messages are never joined
// into one, and what comes from the line never grows without limit.
//
// A slot keeps its storage for the next text: once the slots have been
// used, adding a piece allocates nothing.
class FragmentAssembly
{
public:
    enum Result {
        Partial,   // taken; the text is not complete yet
        Complete,  // taken; Text(slot) is the whole text
        Dropped    // refused; the slot is empty again
    };

    // Slots 0 .. slotCount-1; a text of at most maxPieces pieces and
    // maxCharacters characters.
    FragmentAssembly(int slotCount, int maxPieces, int maxCharacters);

    Result Add(int slot, int count, int number, QLatin1String piece);
    Result Add(int slot, int count, int number, const QString& piece);

    // The slot's text: the whole text after Complete, until the slot's
    // next piece; empty for a slot out of range.
    const QString& Text(int slot) const;

    // Every slot empty.
    void Clear();

    int SlotCount() const { return m_slots.size(); }
    int MaxCharacters() const { return m_maxCharacters; }

private:
    struct Slot {
        QString text;
        int count = 0;
        int next = 0;  // the piece number awaited; 0: none, a new text must start
    };

    // Whether piece `number` of `count` with `length` characters may join the
    // slot's text; when it starts a new text the slot is emptied first.
    bool Accept(Slot& slot, int count, int number, int length);
    Result Taken(Slot& slot);
    // Both Add()s: the piece is appended as it is, without a conversion.
    template <typename Piece>
    Result AddPiece(int slot, int count, int number, const Piece& piece);
    static void Empty(Slot& slot);

    QVector<Slot> m_slots;
    int m_maxPieces;
    int m_maxCharacters;
};
