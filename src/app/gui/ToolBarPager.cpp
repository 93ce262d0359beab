/*
 * Builds the ribbon as a caption row over a tab widget whose pages are rows of groups. Each tab
 * holds a scroll area with the page inside it, and the lookups by index cast on that basis. A
 * page's row ends with a stretch that keeps the groups to the left: AddGroup inserts before it,
 * and GiveSpareWidth takes its share away. The groups must be filled before FitPages measures the
 * pages.
 */
#include "app/gui/ToolBarPager.h"

#include <QBoxLayout>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>

namespace harrowmark::app {

TToolBar::TToolBar(const QString& Caption, const QString& ShortCaption, QWidget* Parent)
    : QFrame(Parent), FCaption(Caption), FShortCaption(ShortCaption), FBody(new QWidget(this)),
      FCaptionLabel(new QLabel(Caption, this))
{
    setFrameShape(QFrame::NoFrame);
    // A style sheet writes the :: of a namespace as --, so this selector matches the group itself
    // and not the widgets inside it.
    setStyleSheet("harrowmark--app--TToolBar { border-right: 1px solid #d0d7e5; }");
    FCaptionLabel->setAlignment(Qt::AlignCenter);
    FCaptionLabel->setStyleSheet("color: #4d5e7a;");
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(6, 4, 6, 2);
    Layout->setSpacing(2);
    // The body takes all the spare height, which keeps the caption at the bottom.
    Layout->addWidget(FBody, 1);
    Layout->addWidget(FCaptionLabel);
}

void TToolBar::resizeEvent(QResizeEvent* Event)
{
    // The 12 is the layout's left and right margins, 6 each: a caption 90 wide needs a contents
    // width of at least 102.
    const bool Fits = FCaptionLabel->fontMetrics().horizontalAdvance(FCaption) <= contentsRect().width() - 12;
    // Without a short caption the full one stays, even where it does not fit.
    FCaptionLabel->setText(Fits || FShortCaption.isEmpty() ? FCaption : FShortCaption);
    QFrame::resizeEvent(Event);
}

TToolBarPager::TToolBarPager(QWidget* Parent)
    : QFrame(Parent), FCaption(new TElidedLabel(0, this)), FPages(new QTabWidget(this))
{
    FCaption->SetFullText("Harrowmark");
    setObjectName("ToolBarPager1");
    FCaption->setObjectName("ToolBarPager1Caption");
    FCaption->setStyleSheet("font-weight: bold; color: #1e395b;");

    auto* CaptionRow = new QHBoxLayout;
    CaptionRow->addWidget(FCaption, 1);
    struct TWindowButton {
        const char* Hint;
        QStyle::StandardPixmap Icon;
    };
    for (const TWindowButton& Button : {TWindowButton{"Minimize", QStyle::SP_TitleBarMinButton},
                                        TWindowButton{"Maximize", QStyle::SP_TitleBarMaxButton},
                                        TWindowButton{"Close", QStyle::SP_TitleBarCloseButton}}) {
        auto* Tool = new QToolButton(this);
        Tool->setObjectName(QString("ToolBarPager1") + Button.Hint);
        Tool->setToolTip(Button.Hint);
        Tool->setIcon(style()->standardIcon(Button.Icon));
        Tool->setAutoRaise(true);
        CaptionRow->addWidget(Tool);
        const QString Hint = Button.Hint;
        // The window is looked up at each click, since the pager may be placed in its window after
        // it was built. Maximize is what remains after the two tests by name, and it switches
        // between maximised and normal.
        connect(Tool, &QToolButton::clicked, this, [this, Hint] {
            QWidget* Window = window();
            if (Hint == "Minimize") Window->showMinimized();
            else if (Hint == "Close") Window->close();
            else if (Window->isMaximized()) Window->showNormal();
            else Window->showMaximized();
        });
    }
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(4, 2, 4, 2);
    Layout->setSpacing(0);
    Layout->addLayout(CaptionRow);
    Layout->addWidget(FPages, 1);
}

QWidget* TToolBarPager::AddPage(const QString& Name, const QString& Title)
{
    // Created without a parent: setWidget hands the page to the scroll area, and addTab hands that
    // to the tab widget.
    auto* Page = new QWidget;
    Page->setObjectName(Name);
    auto* Row = new QHBoxLayout(Page);
    Row->setContentsMargins(2, 2, 2, 2);
    Row->setSpacing(0);
    Row->addStretch(1);
    // A page wider than the window scrolls instead of widening the window.
    auto* Scroll = new QScrollArea;
    Scroll->setFrameShape(QFrame::NoFrame);
    // Lets the page grow with the area, so there is spare width for the stretch or a group to
    // take.
    Scroll->setWidgetResizable(true);
    Scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Scroll->setWidget(Page);
    FPages->addTab(Scroll, Title);
    return Page;
}

// Page must come from AddPage, because its layout is cast to a horizontal row without a check.
TToolBar* TToolBarPager::AddGroup(QWidget* Page, const QString& Name, const QString& Caption,
                                  const QString& ShortCaption)
{
    auto* Group = new TToolBar(Caption, ShortCaption, Page);
    Group->setObjectName(Name);
    auto* Row = static_cast<QHBoxLayout*>(Page->layout());
    // With two groups and the stretch the count is 3, so the new group goes in at index 2 and the
    // stretch moves to 3.
    Row->insertWidget(Row->count() - 1, Group);  // before the closing stretch
    return Group;
}

}  // namespace harrowmark::app

namespace harrowmark::app {

void TToolBarPager::GiveSpareWidth(TToolBar* Group)
{
    auto* Row = static_cast<QHBoxLayout*>(Group->parentWidget()->layout());
    // With the group at 1 and the stretch at 0 the group gets the spare width; were both at 1,
    // they would share it.
    Row->setStretchFactor(Group, 1);
    Row->setStretch(Row->count() - 1, 0);  // the closing stretch
}

void TToolBarPager::FitPages()
{
    // The tab widget takes its height from its pages, and a scroll area alone would ask for less
    // than its content needs.
    for (int I = 0; I < FPages->count(); ++I) {
        auto* Scroll = static_cast<QScrollArea*>(FPages->widget(I));
        Scroll->setMinimumHeight(Scroll->widget()->sizeHint().height());
    }
    // A page shown for the first time keeps the scroll bar of its size while
    // hidden until a queued update: set it at once for the size it has now.
    connect(FPages, &QTabWidget::currentChanged, this, [this](int Index) {
        auto* Scroll = static_cast<QScrollArea*>(FPages->widget(Index));
        // The index is -1, and the widget null, once the last tab has gone.
        if (!Scroll) return;
        Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    });
}

// Index must be that of an existing tab.
QWidget* TToolBarPager::Page(int Index) const
{
    return static_cast<QScrollArea*>(FPages->widget(Index))->widget();
}

}  // namespace harrowmark::app
