#include "Redaction.h"

#include <QStringList>

#include <algorithm>

namespace {

const char kMask[] = "********";

// Where the secrets of the unit's protocols stand. Add a row for each new
// kind of secret that travels at a known place in a line.
const RedactionRule kRules[] = {
    // The command sentence "$PDXV,0,<level>,<access code>,<return type>,
    // <command>,<sequence>*HH": the access code of level 0 is "0" and no
    // secret; those of the other levels are.
    {RedactionRule::SentenceField, "$PDXV,0,", 4, 3, "0", nullptr},
    // The anti-tamper password, quoted after its shell command, both in the
    // command sentence and in the unit's reply that repeats the command.
    {RedactionRule::CommandArgument, "setatsecret ", 0, 0, nullptr, ",*\r\n"},
    // The phrase of the access sentence "$PEHX,012,,,<phrase>*HH" that
    // precedes every Olvane setting (and its form for the other units), and
    // that of the test-mode sentence "$PEHX,007,,,<phrase>*HH".
    {RedactionRule::SentenceField, "$PEHX,012,", 5, 0, nullptr, nullptr},
    {RedactionRule::SentenceField, "$PDXV,012,", 5, 0, nullptr, nullptr},
    {RedactionRule::SentenceField, "$PEHX,007,", 5, 0, nullptr, nullptr},
    // The network module's passphrases: the rest of the line after the set
    // command (the module echoes the command as it got it) and after the
    // key of the "get w" and "get a" listings. A passphrase may hold blanks,
    // commas and stars, so only the line end stops it.
    {RedactionRule::CommandArgument, "set wlan pass ", 0, 0, nullptr, "\r\n"},
    {RedactionRule::CommandArgument, "set apmode passphrase ", 0, 0, nullptr, "\r\n"},
    {RedactionRule::CommandArgument, "Passphrase=", 0, 0, nullptr, "\r\n"},
    {RedactionRule::CommandArgument, "Pass=", 0, 0, nullptr, "\r\n"},
};
const int kRuleCount = int(sizeof(kRules) / sizeof(kRules[0]));

// Longest first, so that a secret that contains another is masked whole.
QStringList &registeredSecrets()
{
    static QStringList secrets;
    return secrets;
}

bool isFieldEnd(QChar c)
{
    return c == QLatin1Char(',') || c == QLatin1Char('*') || c == QLatin1Char('\r')
        || c == QLatin1Char('\n');
}

// The span [begin, end) of field `number` of the sentence that starts at
// `sentenceStart`; false when the sentence ends before that field.
bool fieldSpan(const QString &text, int sentenceStart, int number, int *begin, int *end)
{
    const int length = text.size();
    int pos = sentenceStart;
    for (int n = 1;; ++n) {
        int e = pos;
        while (e < length && !isFieldEnd(text.at(e)))
            ++e;
        if (n == number) {
            *begin = pos;
            *end = e;
            return true;
        }
        if (e >= length || text.at(e) != QLatin1Char(','))
            return false;
        pos = e + 1;
    }
}

// Replaces [begin, end) by the mask unless it is empty; returns where the
// search for the next occurrence goes on.
int maskSpan(QString &text, int begin, int end)
{
    if (begin >= end)
        return end;
    text.replace(begin, end - begin, QLatin1String(kMask));
    return begin + int(sizeof(kMask)) - 1;
}

void applySentenceField(QString &text, const RedactionRule &rule)
{
    const QLatin1String marker(rule.marker);
    int from = 0;
    int start;
    while ((start = text.indexOf(marker, from)) >= 0) {
        from = start + marker.size();
        int begin, end;
        if (rule.exemptField > 0 && fieldSpan(text, start, rule.exemptField, &begin, &end)
            && text.midRef(begin, end - begin) == QLatin1String(rule.exemptValue))
            continue;
        if (fieldSpan(text, start, rule.field, &begin, &end) && begin >= from)
            from = maskSpan(text, begin, end);
    }
}

void applyCommandArgument(QString &text, const RedactionRule &rule)
{
    const QLatin1String marker(rule.marker);
    const QLatin1String stops(rule.stopCharacters ? rule.stopCharacters : "");
    int from = 0;
    int start;
    while ((start = text.indexOf(marker, from)) >= 0) {
        const int begin = start + marker.size();
        int end = begin;
        while (end < text.size() && !stops.contains(text.at(end)))
            ++end;
        from = maskSpan(text, begin, end);
    }
}

// The form a text takes inside a sentence field: each reserved character
// becomes '^' and its code in two upper-case hexadecimal digits.
QString escapedForSentence(const QString &text)
{
    static const QLatin1String reserved("!$*,\\^~");
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (reserved.contains(c))
            out += QLatin1Char('^') + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

void applyRegisteredSecrets(QString &text)
{
    // A secret that begins or ends with '*' is formed anew by a mask and
    // the text beside it ("**cc" less "*c" leaves "*********c"), and one
    // secret's mask can complete another: the passes go on until none is
    // left, so that a redacted text redacts to itself. They end: a
    // registered secret always holds a character other than '*', and each
    // pass that masks one leaves fewer of them.
    bool masked = true;
    while (masked) {
        masked = false;
        for (const QString &secret : registeredSecrets()) {
            if (text.contains(secret)) {
                text.replace(secret, QLatin1String(kMask));
                masked = true;
            }
        }
    }
}

} // namespace

QString RedactionMask()
{
    return QLatin1String(kMask);
}

QString RedactSecrets(const QString &line)
{
    return RedactSecrets(line, kRules, kRuleCount);
}

QString RedactSecrets(const QString &line, const RedactionRule *rules, int ruleCount)
{
    // Most lines hold no secret: they are returned without a copy.
    QString text = line;
    for (int i = 0; i < ruleCount; ++i) {
        switch (rules[i].kind) {
        case RedactionRule::SentenceField:
            applySentenceField(text, rules[i]);
            break;
        case RedactionRule::CommandArgument:
            applyCommandArgument(text, rules[i]);
            break;
        }
    }
    applyRegisteredSecrets(text);
    return text;
}

void RegisterSecret(const QString &secret)
{
    // A text of asterisks alone would match the mask itself.
    if (secret.isEmpty() || secret.count(QLatin1Char('*')) == secret.size())
        return;
    QStringList &secrets = registeredSecrets();
    const QString escaped = escapedForSentence(secret);
    for (const QString &form : {secret, escaped}) {
        if (!secrets.contains(form))
            secrets.append(form);
    }
    std::stable_sort(secrets.begin(), secrets.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
}

void ForgetSecret(const QString &secret)
{
    QStringList &secrets = registeredSecrets();
    secrets.removeAll(secret);
    secrets.removeAll(escapedForSentence(secret));
}

void ForgetAllSecrets()
{
    registeredSecrets().clear();
}
