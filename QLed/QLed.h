#pragma once

#include <QStringList>
#include <QWidget>

class QSvgRenderer;

// One indicator lamp, drawn from the SVG images compiled into the program.
// The lamp has a shape and two colours, one while lit and one while dark;
// changing any of them, or the lit state, repaints it.
class QLed : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool value READ value WRITE setValue)
    Q_PROPERTY(ledColor onColor READ onColor WRITE setOnColor)
    Q_PROPERTY(ledColor offColor READ offColor WRITE setOffColor)
    Q_PROPERTY(ledShape shape READ shape WRITE setShape)

public:
    // A fixed underlying type: any number that reaches a property through
    // the meta-object system is a valid value, drawn as no image.
    enum ledColor : int { Red = 0, Green, Yellow, Grey, Orange, Purple, Blue };
    Q_ENUM(ledColor)
    enum ledShape : int { Circle = 0, Square, Triangle, Rounded };
    Q_ENUM(ledShape)

    explicit QLed(QWidget *parent = nullptr);
    ~QLed() override;

    bool value() const { return m_value; }
    ledColor onColor() const { return m_onColor; }
    ledColor offColor() const { return m_offColor; }
    ledShape shape() const { return m_shape; }

public slots:
    void setValue(bool value);
    void setOnColor(ledColor color);
    void setOffColor(ledColor color);
    void setShape(ledShape shape);
    void toggleValue();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString imagePath() const;

    bool m_value = false;
    ledColor m_onColor = Red;
    ledColor m_offColor = Grey;
    ledShape m_shape = Circle;
    // Indexed by ledShape and ledColor; an image is a prefix and a file.
    QStringList m_shapePrefixes;
    QStringList m_colorFiles;
    QSvgRenderer *m_renderer;
};
