#pragma once

#include <QDialog>
#include <QString>

class QGridLayout;
class QLabel;
class QPushButton;

// The notice at the end of an update from a vendor configuration file. Its
// one button ("Disconnect") accepts it; the engine then ends the program so
// that the user reconnects to the unit, which resets after the update.
//
// The widgets are built here rather than from a designer form, so that the
// dialog stays in the core library; their object names are those a form
// would give them.
class mmsiChangeNotice : public QDialog
{
    Q_OBJECT

public:
    explicit mmsiChangeNotice(QWidget* parent = nullptr);

    // Turns the notice into the report of an update that stopped part-way:
    // `reason` says what went wrong and what state the unit may be in.
    void SetFailure(const QString& reason);
    bool IsFailure() const { return m_failure; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void retranslateUi();

    QGridLayout* gridLayout = nullptr;
    QLabel* label = nullptr;
    QPushButton* resetButton = nullptr;
    bool m_failure = false;
    QString m_reason;
};
