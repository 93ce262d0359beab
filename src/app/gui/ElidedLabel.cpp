#include "app/gui/ElidedLabel.h"

namespace harrowmark::app {

TElidedLabel::TElidedLabel(int ReservedWidth, QWidget* Parent) : QLabel(Parent)
{
    // The layout never sees the text's width: a reserved width is all the
    // label takes, and without one it takes what the layout can spare.
    if (ReservedWidth > 0) {
        setFixedWidth(ReservedWidth);
    } else {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(0);
    }
}

void TElidedLabel::SetFullText(const QString& Text)
{
    // Most labels keep their text from one outcome to the next: measuring
    // and cutting it again is most of what showing an outcome costs.
    if (Text == FFullText) return;
    FFullText = Text;
    Elide();
}

void TElidedLabel::resizeEvent(QResizeEvent* Event)
{
    QLabel::resizeEvent(Event);
    Elide();
}

void TElidedLabel::Elide()
{
    const int Room = contentsRect().width();
    QStringList Lines = FFullText.split('\n');
    for (QString& Line : Lines) Line = fontMetrics().elidedText(Line, Qt::ElideRight, Room);
    const QString Shown = Lines.join('\n');
    setText(Shown);
    setToolTip(Shown == FFullText ? QString() : FFullText);
}

}  // namespace harrowmark::app
