#include "GpsScaleDraw.h"

#include <qwt_text.h>

#include <cmath>

GpsScaleDraw::GpsScaleDraw() = default;

void GpsScaleDraw::SetLabels(QStringList *labels)
{
    m_labels = labels;
    // The axis keeps the texts it drew; new labels must be asked for anew.
    invalidateCache();
}

QwtText GpsScaleDraw::label(double value) const
{
    const double rounded = std::round(value);
    if (m_labels && rounded >= 0.0 && rounded < double(m_labels->size()))
        return QwtText(m_labels->at(int(rounded)), QwtText::PlainText);
    return QwtText(QStringLiteral("--"), QwtText::PlainText);
}
