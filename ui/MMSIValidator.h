#pragma once

#include <QList>
#include <QPair>
#include <QValidator>

// Guards a line edit that holds a nine-digit MMSI. With the range check on,
// a complete number is acceptable only inside one of the allowed ranges;
// without it any nine digits (or nothing at all) will do.
class MMSIValidator : public QValidator
{
    Q_OBJECT

public:
    // Low and high end of an allowed range, both included.
    using Range = QPair<quint32, quint32>;

    static const Range CLASS_B_RANGE;
    static const Range DAUGHTER_VESSEL_RANGE;

    // Starts with the Class B range alone.
    MMSIValidator(QObject *parent, bool rangeCheck);
    // A copy with the same parent, check and ranges, so that a field's
    // validator can be widened by putting a copy with one more range in its
    // place.
    explicit MMSIValidator(const MMSIValidator *other);

    // Appends (low, high) unless it is malformed, beyond nine digits or
    // already listed.
    void AddNewRange(quint32 low, quint32 high);
    void AddDaughterRange();

    QList<Range> Ranges() const { return ranges; }

    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

private:
    bool InAnyRange(quint32 number) const;

    bool rangeCheck;
    QList<Range> ranges;
};
