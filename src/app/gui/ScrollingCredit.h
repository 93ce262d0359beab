#pragma once
// The "About" credit: formatted text with the product name, the maker's
// notice, a link and a picture, scrolling slowly upwards and starting over.

#include <QTextBrowser>
#include <QTimer>

namespace harrowmark::app {

class TScrollingCredit final : public QTextBrowser {
    Q_OBJECT
public:
    explicit TScrollingCredit(QWidget* Parent = nullptr);

    // The picture shown below the text (400 x 400).
    static QImage Picture();

private:
    void Step();

    QTimer FScroll;
};

}  // namespace harrowmark::app
