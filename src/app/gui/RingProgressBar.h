#pragma once
// The busy indicator: a ring of blocks with a bright block running round
// while the widget is enabled, and a still, grey ring while it is disabled.
// Being a disabled widget it then takes no clicks either. The ring runs (its
// timer is active) only while it is enabled and shown: a hidden or minimised
// window wakes for nothing.

#include <QTimer>
#include <QWidget>

namespace harrowmark::app {

class TRingProgressBar final : public QWidget {
    Q_OBJECT
public:
    explicit TRingProgressBar(QWidget* Parent = nullptr);

    bool Animating() const { return FAnimation.isActive(); }
    int Phase() const { return FPhase; }
    QSize sizeHint() const override { return {64, 64}; }

signals:
    // A click or double-click, with the keys held at that moment.
    void Clicked(Qt::KeyboardModifiers Modifiers);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;

private:
    static constexpr int Blocks = 12;

    void FollowState();

    QTimer FAnimation;
    int FPhase = 0;
};

}  // namespace harrowmark::app
