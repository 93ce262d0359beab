#pragma once
// Answers the modal dialogs a test's action opens, one after another, the
// way an operator would: each new modal window gets the next answer. A
// dialog nobody expected is recorded and closed, so a test fails instead
// of hanging. A dialog is answered once it is shown and active, never
// while it is still coming up.

#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

class QWidget;

namespace harrowmark::app::test {

class TModalAnswers {
public:
    using TAnswer = std::function<void(QWidget* Dialog)>;

    TModalAnswers();
    TModalAnswers& Then(TAnswer Answer);

    // The text of every message box seen, in order, and of unexpected dialogs.
    QStringList Seen;
    QStringList Unexpected;

    // Answers: press a message box's button by its role or its text; save
    // into Path in a file dialog.
    static TAnswer Press(QMessageBox::StandardButton Button);
    static TAnswer PressText(const QString& Text);
    static TAnswer SaveAs(const QString& Path);

private:
    void Poll();

    std::deque<TAnswer> FAnswers;
    // Guarded: a later dialog may be built where an answered one was.
    QPointer<QWidget> FLast;
    QTimer FTimer;
};

}  // namespace harrowmark::app::test
