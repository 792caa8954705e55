// A push button whose caption wraps at word boundaries onto as many lines as
// its width needs: the window's narrow buttons show "Change Pallette" on two
// lines. QPushButton itself never wraps.
#pragma once

#include <QPushButton>
#include <QRect>
#include <QString>

class CommandButton : public QPushButton {
    Q_OBJECT

  public:
    static constexpr int kCaptionFlags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;

    CommandButton(const QString& caption, QWidget* parent);

    // The area the caption is laid out in, in the button's coordinates.
    QRect CaptionRect() const;

  protected:
    void paintEvent(QPaintEvent* e) override;
};
