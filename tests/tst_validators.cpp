/*
 * Tests two validators, one for short text in a limited character set and one for nine-digit
 * numbers, first by direct calls and then installed in a line edit. Most tests are table driven:
 * Qt Test runs the slot with the _data suffix, then calls the matching test slot once per row,
 * where QFETCH reads the columns by name. Each such call builds its own validator, so no range or
 * setting carries over from one row to the next. The helpers work on their own copy of the text,
 * since validate() and fixup() take it by reference.
 */
#include <QtTest>
#include <QLineEdit>

#include "AisValidator.h"
#include "MMSIValidator.h"

// Lets the state travel through the QVariant-like storage of the data tables; it has to stand at
// global scope before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(QValidator::State)

namespace {

// Runs the validator with the cursor at the end of the text, where it stands after typing. The
// result -1 matches none of the three states, so a validator that changes its arguments fails
// whichever state the row expects.
QValidator::State validate(const QValidator &validator, QString text)
{
    int pos = text.length();
    const QString before = text;
    const QValidator::State state = validator.validate(text, pos);
    // Validation never edits the text or moves the cursor.
    if (text != before || pos != before.length())
        return QValidator::State(-1);
    return state;
}

// Types each character as a key press with that text, as a keyboard of any
// script would deliver it.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // The key code is 0, so the widget has just the text of the event to go by. sendEvent
        // delivers at once and takes no ownership, which is why the event can live on the stack.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

QString fixedUp(const QValidator &validator, QString text)
{
    validator.fixup(text);
    return text;
}

// The number 235000000 in Arabic-Indic digits. It has nine characters and the same value as an
// accepted row, so a refusal can come from the script alone, as with a check that takes any
// Unicode digit.
const QString kArabicIndicDigits = QString::fromUtf16(u"\u0662\u0663\u0665\u0660\u0660\u0660\u0660\u0660\u0660");

} // namespace

class TestValidators : public QObject
{
    Q_OBJECT

private slots:
    void aisValidate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QValidator::State>("state");
        QTest::newRow("empty") << "" << QValidator::Acceptable;
        QTest::newRow("commercial at") << "@" << QValidator::Acceptable;
        QTest::newRow("capitals, blank, digits") << "ABC 123" << QValidator::Acceptable;
        // Blank (0x20) and underscore (0x5F) are the two ends of the accepted characters, so an
        // off-by-one at either end shows here.
        QTest::newRow("lowest and highest of the set") << " _" << QValidator::Acceptable;
        QTest::newRow("brackets, backslash, caret") << "[\\]^" << QValidator::Acceptable;
        QTest::newRow("seven, the maximum") << "ABCDEFG" << QValidator::Acceptable;
        // Lower case is Intermediate and not Invalid because a line edit must let it in for the
        // fix-up to raise it later.
        QTest::newRow("lower case") << "abc" << QValidator::Intermediate;
        QTest::newRow("mixed case") << "Abc" << QValidator::Intermediate;
        QTest::newRow("a and z") << "az" << QValidator::Intermediate;
        QTest::newRow("eight, too long") << "ABCDEFGH" << QValidator::Invalid;
        // Length outranks case: seven lower-case letters could be fixed by capitals, but the
        // eighth makes the text Invalid, so a line edit refuses that key.
        QTest::newRow("too long and lower case") << "abcdefgh" << QValidator::Invalid;
        QTest::newRow("brace") << "A{B" << QValidator::Invalid;
        // The backquote (0x60) sits between the underscore, which is accepted, and the letter a
        // (0x61), which is Intermediate; it belongs to neither group.
        QTest::newRow("backquote, just below a") << "A`" << QValidator::Invalid;
        QTest::newRow("tilde") << "~" << QValidator::Invalid;
        QTest::newRow("lower case then invalid") << "ab{" << QValidator::Invalid;
        QTest::newRow("control character") << "A\tB" << QValidator::Invalid;
        QTest::newRow("umlaut") << QString::fromUtf16(u"M\u00dcLLER") << QValidator::Invalid;
        // Just a to z count as lower case that can be raised; this letter has a capital form too,
        // but that capital is outside the set.
        QTest::newRow("lower-case umlaut") << QString::fromUtf16(u"\u00fc") << QValidator::Invalid;
    }
    void aisValidate()
    {
        QFETCH(QString, text);
        QFETCH(QValidator::State, state);
        AisValidator validator(7, nullptr);
        QCOMPARE(validate(validator, text), state);
    }

    void aisFixup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fixed");
        QTest::newRow("lower case") << "abc" << "ABC";
        QTest::newRow("mixed") << "Sea Dog" << "SEA DOG";
        // Ten letters are cut to the first seven and raised, so the fix-up does both repairs in
        // one call.
        QTest::newRow("too long") << "abcdefghij" << "ABCDEFG";
        QTest::newRow("already fine") << "AB 12" << "AB 12";
    }
    void aisFixup()
    {
        QFETCH(QString, text);
        QFETCH(QString, fixed);
        AisValidator validator(7, nullptr);
        QCOMPARE(fixedUp(validator, text), fixed);
        // Ties the two methods together: what the fix-up returns must pass validation, otherwise a
        // line edit would still refuse to finish editing.
        QCOMPARE(validate(validator, fixedUp(validator, text)), QValidator::Acceptable);
    }

    void aisOnLineEdit()
    {
        // The line edit refuses an invalid change and takes the lower case,
        // and turns it into capitals when editing ends.
        QLineEdit edit;
        // The line edit does not own its validator through setValidator; the parent passed here is
        // what deletes it.
        edit.setValidator(new AisValidator(7, &edit));
        // After "ab" the brace would give an Invalid text, so that key is dropped and the c lands
        // behind the b.
        QTest::keyClicks(&edit, "ab{c");
        QCOMPARE(edit.text(), QString("abc"));
        QVERIFY(!edit.hasAcceptableInput());
        // Return finds an Intermediate text, so the line edit calls the fix-up and validates again
        // before it finishes.
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(edit.text(), QString("ABC"));
    }

    // The first column switches the range check on, the second adds the daughter range. Nine
    // digits outside the ranges are Intermediate, not Invalid, because the user may still edit
    // them; a wrong character or a tenth digit is Invalid.
    void mmsiValidate_data()
    {
        QTest::addColumn<bool>("rangeCheck");
        QTest::addColumn<bool>("daughter");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QValidator::State>("state");

        QTest::newRow("class B") << true << false << "235000000" << QValidator::Acceptable;
        QTest::newRow("lowest class B") << true << false << "200000000" << QValidator::Acceptable;
        QTest::newRow("highest class B") << true << false << "799999999" << QValidator::Acceptable;
        QTest::newRow("just below class B") << true << false << "199999999" << QValidator::Intermediate;
        QTest::newRow("just above class B") << true << false << "800000000" << QValidator::Intermediate;
        QTest::newRow("daughter range not added") << true << false << "983000000" << QValidator::Intermediate;
        QTest::newRow("short") << true << false << "2350" << QValidator::Intermediate;
        QTest::newRow("empty, checked") << true << false << "" << QValidator::Intermediate;
        QTest::newRow("eight digits and a letter") << true << false << "23500000A" << QValidator::Invalid;
        QTest::newRow("ten digits") << true << false << "2350000000" << QValidator::Invalid;
        // This text, like the sign and letter rows, is nine characters long, so its length cannot
        // be the cause of the refusal. A number parser that skips blanks or takes a plus sign
        // would let some of these through.
        QTest::newRow("blank") << true << false << "235 00000" << QValidator::Invalid;
        QTest::newRow("sign") << true << false << "+23500000" << QValidator::Invalid;
        QTest::newRow("digits of another script") << true << false << kArabicIndicDigits << QValidator::Invalid;
        QTest::newRow("fullwidth digit") << true << false << QString::fromUtf16(u"23500000\uff10")
                                         << QValidator::Invalid;

        // The same number is Intermediate above without the added range, so the row shows that the
        // range makes the difference.
        QTest::newRow("daughter") << true << true << "983000000" << QValidator::Acceptable;
        QTest::newRow("lowest daughter") << true << true << "982000000" << QValidator::Acceptable;
        QTest::newRow("highest daughter") << true << true << "987999999" << QValidator::Acceptable;
        QTest::newRow("above daughter") << true << true << "988000000" << QValidator::Intermediate;
        QTest::newRow("class B kept") << true << true << "235000000" << QValidator::Acceptable;

        // Without the range check an empty field may be left empty, while the checked validator
        // above treats it as unfinished.
        QTest::newRow("empty, unchecked") << false << false << "" << QValidator::Acceptable;
        QTest::newRow("short, unchecked") << false << false << "12345" << QValidator::Intermediate;
        QTest::newRow("zero, unchecked") << false << false << "0" << QValidator::Intermediate;
        QTest::newRow("nine zeros") << false << false << "000000000" << QValidator::Acceptable;
        QTest::newRow("outside ranges, unchecked") << false << false << "123456789" << QValidator::Acceptable;
        QTest::newRow("nine nines") << false << false << "999999999" << QValidator::Acceptable;
        QTest::newRow("ten digits, unchecked") << false << false << "1234567890" << QValidator::Invalid;
        QTest::newRow("letter, unchecked") << false << false << "12a" << QValidator::Invalid;
        QTest::newRow("other script, unchecked") << false << false << kArabicIndicDigits
                                                 << QValidator::Invalid;
    }
    void mmsiValidate()
    {
        QFETCH(bool, rangeCheck);
        QFETCH(bool, daughter);
        QFETCH(QString, text);
        QFETCH(QValidator::State, state);
        MMSIValidator validator(nullptr, rangeCheck);
        if (daughter)
            validator.AddDaughterRange();
        QCOMPARE(validate(validator, text), state);
    }

    // Short numbers get leading zeros and long ones keep their first nine digits. Without the
    // range check a value of zero, or a text that is no number, becomes empty; with it, zero and
    // empty become nine zeros.
    void mmsiFixup_data()
    {
        QTest::addColumn<bool>("rangeCheck");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fixed");
        QTest::newRow("short, unchecked") << false << "12345" << "000012345";
        QTest::newRow("zero, unchecked") << false << "0" << "";
        QTest::newRow("empty, unchecked") << false << "" << "";
        QTest::newRow("long, unchecked") << false << "1234567890" << "123456789";
        // The cut comes before the test for zero: the first nine of these ten digits are zeros, so
        // the final 1 is lost and the result is empty.
        QTest::newRow("long zeros, unchecked") << false << "0000000001" << "";
        QTest::newRow("not a number, unchecked") << false << "12a" << "";
        QTest::newRow("nine digits stay") << false << "235000000" << "235000000";
        // The fix-up pads without regard to the ranges: 000002350 lies below 200000000 and still
        // does not validate under the range check.
        QTest::newRow("short, checked") << true << "2350" << "000002350";
        QTest::newRow("empty, checked") << true << "" << "000000000";
        QTest::newRow("zero, checked") << true << "0" << "000000000";
        QTest::newRow("long, checked") << true << "23500000012" << "235000000";
    }
    void mmsiFixup()
    {
        QFETCH(bool, rangeCheck);
        QFETCH(QString, text);
        QFETCH(QString, fixed);
        MMSIValidator validator(nullptr, rangeCheck);
        QCOMPARE(fixedUp(validator, text), fixed);
    }

    // The u suffixes matter, as the streamed type must match the quint32 columns. A range is
    // refused when both ends are zero, low exceeds high, high passes 999999999, or the same range
    // is already there.
    void addNewRange_data()
    {
        QTest::addColumn<quint32>("low");
        QTest::addColumn<quint32>("high");
        QTest::addColumn<bool>("added");
        QTest::newRow("ordinary") << 111000000u << 111999999u << true;
        QTest::newRow("single number") << 5u << 5u << true;
        QTest::newRow("up to nine nines") << 900000000u << 999999999u << true;
        QTest::newRow("both zero") << 0u << 0u << false;
        QTest::newRow("low above high") << 5u << 4u << false;
        QTest::newRow("beyond nine digits") << 900000000u << 1000000000u << false;
        QTest::newRow("class B again") << 200000000u << 799999999u << false;
    }
    void addNewRange()
    {
        QFETCH(quint32, low);
        QFETCH(quint32, high);
        QFETCH(bool, added);
        MMSIValidator validator(nullptr, true);
        validator.AddNewRange(low, high);
        // A checked validator starts with the class B range, so a refused range must leave exactly
        // this one entry, and an accepted one goes behind it.
        QList<MMSIValidator::Range> expected{MMSIValidator::CLASS_B_RANGE};
        if (added)
            expected.append(MMSIValidator::Range(low, high));
        QCOMPARE(validator.Ranges(), expected);
    }

    void addedRangeIsUsed()
    {
        MMSIValidator validator(nullptr, true);
        QCOMPARE(validate(validator, "111500000"), QValidator::Intermediate);
        validator.AddNewRange(111000000, 111999999);
        validator.AddNewRange(111000000, 111999999);
        // Class B plus one new entry: the second, identical call added nothing.
        QCOMPARE(validator.Ranges().size(), 2);
        // Both ends belong to the range; 112000000, one past the top, does not.
        QCOMPARE(validate(validator, "111000000"), QValidator::Acceptable);
        QCOMPARE(validate(validator, "111999999"), QValidator::Acceptable);
        QCOMPARE(validate(validator, "112000000"), QValidator::Intermediate);
    }

    // Unlike AddNewRange, AddDaughterRange appends without looking for an equal entry, so two
    // calls give three ranges in all.
    void daughterRangeIsNotDeduplicated()
    {
        MMSIValidator validator(nullptr, true);
        validator.AddDaughterRange();
        validator.AddDaughterRange();
        const QList<MMSIValidator::Range> expected{MMSIValidator::CLASS_B_RANGE,
                                                   MMSIValidator::DAUGHTER_VESSEL_RANGE,
                                                   MMSIValidator::DAUGHTER_VESSEL_RANGE};
        QCOMPARE(validator.Ranges(), expected);
    }

    void copyKeepsParentCheckAndRanges()
    {
        QObject owner;
        auto *original = new MMSIValidator(&owner, true);
        original->AddNewRange(111000000, 111999999);
        original->AddDaughterRange();

        // The pointer names the validator to copy, not a parent: the copy becomes a sibling under
        // the same owner. The owner deletes both when it leaves scope.
        auto *copy = new MMSIValidator(original);
        QCOMPARE(copy->parent(), &owner);
        QCOMPARE(copy->Ranges(), original->Ranges());
        // The copy is widened on its own; the original keeps its ranges.
        copy->AddNewRange(990000000, 990999999);
        QCOMPARE(validate(*copy, "990000000"), QValidator::Acceptable);
        QCOMPARE(validate(*original, "990000000"), QValidator::Intermediate);
        // The range check came along: an empty text is not acceptable.
        QCOMPARE(validate(*copy, ""), QValidator::Intermediate);

        MMSIValidator unchecked(nullptr, false);
        MMSIValidator uncheckedCopy(&unchecked);
        QCOMPARE(uncheckedCopy.parent(), static_cast<QObject *>(nullptr));
        QCOMPARE(validate(uncheckedCopy, ""), QValidator::Acceptable);
        // This number is outside class B, so its acceptance shows that the copy did not turn the
        // range check on.
        QCOMPARE(validate(uncheckedCopy, "123456789"), QValidator::Acceptable);
    }

    void mmsiOnLineEdit()
    {
        // Digits of another script are refused as keys; a short number is
        // padded when editing ends, as the line edit calls the fix-up.
        QLineEdit edit;
        edit.setValidator(new MMSIValidator(&edit, false));
        // Of the six keys, the Arabic-Indic three and the letter a are refused one by one, which
        // leaves 1245.
        typeText(&edit, QString::fromUtf16(u"12\u0663a45"));
        QCOMPARE(edit.text(), QString("1245"));
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(edit.text(), QString("000001245"));
    }
};

// The line edits need an application object before they are built, and this macro creates it. The
// generated moc file is included below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestValidators)
#include "tst_validators.moc"
