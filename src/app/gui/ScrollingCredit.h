#pragma once
// The "About" credit: formatted text with the product name, the maker's
// notice, a link and a picture, scrolling slowly upwards and starting over.
// It scrolls only while shown: on a hidden page or in a minimised window it
// runs no timer at all.

#include <QTextBrowser>
#include <QTimer>

namespace harrowmark::app {

class TScrollingCredit final : public QTextBrowser {
    Q_OBJECT
public:
    explicit TScrollingCredit(QWidget* Parent = nullptr);

    // The picture shown below the text (400 x 400, drawn at the box's width).
    static QImage Picture();
    bool Scrolling() const { return FScroll.isActive(); }

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    void FitPicture();
    void Step();

    QTimer FScroll;
    int FPictureSide = 0;
};

}  // namespace harrowmark::app
