#pragma once

#include <QStringList>

#include <qwt_scale_draw.h>

// The x axis of the satellite plot: under each bar position the number of
// the satellite drawn there, "--" where there is none.
class GpsScaleDraw : public QwtScaleDraw
{
public:
    GpsScaleDraw();

    // The list stays the caller's; null shows "--" everywhere.
    void SetLabels(QStringList *labels);

    QwtText label(double value) const override;

private:
    QStringList *m_labels = nullptr;
};
