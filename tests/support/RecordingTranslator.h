#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QTranslator>

// A translator that translates nothing and remembers every text it was
// asked for with its context, so that a test can see in which context a
// view looks up its texts.
//
//   RecordingTranslator translator;
//   QCoreApplication::installTranslator(&translator);
//   ... build and drive the view ...
//   QCOMPARE(translator.contextsOf("Unlock"), QSet<QString>{"AntiTamperTab"});
class RecordingTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        m_asked.append({QString::fromUtf8(context), QString::fromUtf8(sourceText)});
        return QString();
    }

    QSet<QString> contextsOf(const QString &sourceText) const
    {
        QSet<QString> contexts;
        for (const auto &asked : m_asked) {
            if (asked.second == sourceText)
                contexts.insert(asked.first);
        }
        return contexts;
    }

private:
    mutable QList<QPair<QString, QString>> m_asked;
};
