#include "QLed.h"

#include <QPainter>
#include <QSvgRenderer>

QLed::QLed(QWidget *parent)
    : QWidget(parent),
      m_shapePrefixes{QStringLiteral(":/QLed/QLed/resources/circle_"),
                      QStringLiteral(":/QLed/QLed/resources/square_"),
                      QStringLiteral(":/QLed/QLed/resources/triang_"),
                      QStringLiteral(":/QLed/QLed/resources/round_")},
      m_colorFiles{QStringLiteral("red.svg"),    QStringLiteral("green.svg"),
                   QStringLiteral("yellow.svg"), QStringLiteral("grey.svg"),
                   QStringLiteral("orange.svg"), QStringLiteral("purple.svg"),
                   QStringLiteral("blue.svg")},
      m_renderer(new QSvgRenderer)
{
}

QLed::~QLed()
{
    delete m_renderer;
}

void QLed::setValue(bool value)
{
    m_value = value;
    update();
}

void QLed::setOnColor(ledColor color)
{
    m_onColor = color;
    update();
}

void QLed::setOffColor(ledColor color)
{
    m_offColor = color;
    update();
}

void QLed::setShape(ledShape shape)
{
    m_shape = shape;
    update();
}

void QLed::toggleValue()
{
    m_value = !m_value;
    update();
}

QString QLed::imagePath() const
{
    // A value outside the enumerations (through setProperty with a plain
    // number) names no image rather than reading past the lists.
    const QString prefix = m_shapePrefixes.value(m_shape);
    const QString file = m_colorFiles.value(m_value ? m_onColor : m_offColor);
    if (prefix.isEmpty() || file.isEmpty())
        return QString();
    return prefix + file;
}

void QLed::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    const QString path = imagePath();
    if (path.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Loaded on every paint: the lamps are small and few. A file that is
    // not there leaves the renderer empty, and the lamp is not drawn.
    m_renderer->load(path);
    m_renderer->render(&painter);
}
