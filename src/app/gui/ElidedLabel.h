#pragma once
// A label that never asks for more width than it was given: text wider than
// the label is cut with an ellipsis, each line of a text of several lines on
// its own, and the whole text is then its tooltip. Changing the text never
// moves or resizes anything around it (a label meant for several lines gets
// their height from its owner).

#include <QLabel>

namespace harrowmark::app {

class TElidedLabel final : public QLabel {
    Q_OBJECT
public:
    // ReservedWidth: the label's fixed width whatever its text; 0: whatever
    // width the layout can spare, down to none.
    explicit TElidedLabel(int ReservedWidth = 0, QWidget* Parent = nullptr);

    void SetFullText(const QString& Text);
    QString FullText() const { return FFullText; }

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void Elide();

    QString FFullText;
};

}  // namespace harrowmark::app
