#pragma once
// The ribbon: a caption row with the window's minimise, maximise and close
// buttons, over tabbed pages that hold captioned groups (tool bars) from left
// to right.

#include "app/gui/ElidedLabel.h"

#include <QFrame>
#include <QLabel>
#include <QTabWidget>

namespace harrowmark::app {

// One captioned group of a ribbon page. The caption sits below the controls;
// when the group is too narrow for it, the short caption is shown instead.
class TToolBar final : public QFrame {
    Q_OBJECT
public:
    TToolBar(const QString& Caption, const QString& ShortCaption, QWidget* Parent = nullptr);

    // Where the group's controls go.
    QWidget* Body() const { return FBody; }
    QString ShownCaption() const { return FCaptionLabel->text(); }

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    QString FCaption;
    QString FShortCaption;
    QWidget* FBody;
    QLabel* FCaptionLabel;
};

class TToolBarPager final : public QFrame {
    Q_OBJECT
public:
    explicit TToolBarPager(QWidget* Parent = nullptr);

    // The caption is cut with an ellipsis where the row is too narrow for
    // it (the whole text then in its tooltip); it never widens the window.
    void SetCaption(const QString& Text) { FCaption->SetFullText(Text); }
    QString Caption() const { return FCaption->FullText(); }

    // A new page named Name with the tab Title; groups are added with AddGroup.
    QWidget* AddPage(const QString& Name, const QString& Title);
    TToolBar* AddGroup(QWidget* Page, const QString& Name, const QString& Caption, const QString& ShortCaption);
    // Group (of a page) takes whatever width its page has to spare, which
    // otherwise stays empty after the last group.
    void GiveSpareWidth(TToolBar* Group);
    // Gives every page the height its groups need; call once they are built.
    void FitPages();
    QTabWidget* Pages() const { return FPages; }
    QWidget* Page(int Index) const;

private:
    TElidedLabel* FCaption;
    QTabWidget* FPages;
};

}  // namespace harrowmark::app
