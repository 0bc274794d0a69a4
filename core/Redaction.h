#pragma once

#include <QString>

// Masking of secrets in text that is shown or written to a file.
//
// The bytes sent to a unit always carry the secrets in clear; what the
// serial-data view shows and what the traffic log stores pass through
// RedactSecrets() first, so that neither the sent lines nor the unit's
// echoes of them show an access code, a phrase, a password or a passphrase.
// The engine is never given redacted text.
//
// A secret is found in two ways:
// - by the rule table in Redaction.cpp, for secrets at a known place in a
//   line (a field of a sentence, the argument of a command);
// - by literal texts registered at run time (a passphrase the user has just
//   typed), masked wherever they appear, also in the escaped form that a
//   sentence field gives them.
//
// Every secret is replaced by the same fixed mask, so that its length does
// not show either. Line ends, checksums and everything else stay as they are.
// Redacting a redacted line changes nothing.
//
// The registry of literal secrets is not locked: use it from the GUI thread.

// The text that stands in for every secret.
QString RedactionMask();

// One row of the rule table: where in a line a secret stands.
struct RedactionRule
{
    enum Kind {
        // A field of a sentence: the sentence starts with `marker` (which
        // begins at the sentence's first character, for example "$PDXV,0,"),
        // and its field number `field` is the secret, the address field being
        // field 1. Fields end at ',', '*', CR, LF or the end of the line.
        // When `exemptField` is not 0 and that field equals `exemptValue`,
        // the line holds no secret.
        SentenceField,
        // The argument of a command: `marker` is the command word with its
        // separator (for example "setatsecret "); the secret is what follows
        // it up to the first of `stopCharacters` or the end of the line.
        CommandArgument,
    };

    Kind kind;
    const char *marker;
    int field;
    int exemptField;
    const char *exemptValue;
    const char *stopCharacters;
};

// `line` with every secret of the program's rule table and of the registry
// of literal secrets masked.
QString RedactSecrets(const QString &line);

// The same with another rule table, plus the registry of literal secrets.
QString RedactSecrets(const QString &line, const RedactionRule *rules, int ruleCount);

// Registers a secret text to be masked wherever it appears from now on.
// Empty texts are ignored.
void RegisterSecret(const QString &secret);
// Stops masking a registered text.
void ForgetSecret(const QString &secret);
// Empties the registry.
void ForgetAllSecrets();
