#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class mmsiChangeNotice;
}

// The notice at the end of an update from a vendor configuration file. Its
// one button ("Disconnect") accepts it; the engine then ends the program so
// that the user reconnects to the unit, which resets after the update.
class mmsiChangeNotice : public QDialog
{
    Q_OBJECT

public:
    explicit mmsiChangeNotice(QWidget* parent = nullptr);
    ~mmsiChangeNotice() override;

    // Turns the notice into the report of an update that stopped part-way:
    // `reason` says what went wrong and what state the unit may be in.
    void SetFailure(const QString& reason);
    bool IsFailure() const { return m_failure; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void GrowToFitText();

    std::unique_ptr<Ui::mmsiChangeNotice> ui;
    bool m_failure = false;
};
