#include "app/gui/ModalAnswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressDialog>

namespace harrowmark::app::test {

TModalAnswers::TModalAnswers()
{
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer.start(20);
}

TModalAnswers& TModalAnswers::Then(TAnswer Answer)
{
    FAnswers.push_back(std::move(Answer));
    return *this;
}

void TModalAnswers::Poll()
{
    QWidget* Dialog = QApplication::activeModalWidget();
    // The download's progress window is no question to answer.
    if (!Dialog || Dialog == FLast || qobject_cast<QProgressDialog*>(Dialog)) return;
    // Only once it is the active window has the dialog given its focus
    // away and stopped changing its fields on its own; before that an
    // answer may act on a half-shown dialog.
    if (!Dialog->isVisible()) return;
    if (!Dialog->isActiveWindow()) return Dialog->activateWindow();  // as a click into it would
    FLast = Dialog;
    if (auto* Box = qobject_cast<QMessageBox*>(Dialog)) Seen << Box->text();
    if (FAnswers.empty()) {
        Unexpected << Dialog->metaObject()->className() + QString(": ") + Dialog->objectName();
        Dialog->close();
        return;
    }
    TAnswer Answer = std::move(FAnswers.front());
    FAnswers.pop_front();
    Answer(Dialog);
}

TModalAnswers::TAnswer TModalAnswers::Press(QMessageBox::StandardButton Button)
{
    return [Button](QWidget* Dialog) {
        auto* Box = qobject_cast<QMessageBox*>(Dialog);
        // A box without that button, or a dialog of another kind, is closed so that the caller's
        // wait still ends.
        if (QAbstractButton* Pressed = Box ? Box->button(Button) : nullptr) return Pressed->click();
        Dialog->close();
    };
}

TModalAnswers::TAnswer TModalAnswers::PressText(const QString& Text)
{
    return [Text](QWidget* Dialog) {
        auto* Box = qobject_cast<QMessageBox*>(Dialog);
        for (QAbstractButton* Button : Box ? Box->buttons() : QList<QAbstractButton*>()) {
            if (Button->text() == Text) return Button->click();
        }
        Dialog->close();
    };
}

TModalAnswers::TAnswer TModalAnswers::SaveAs(const QString& Path)
{
    return [Path](QWidget* Dialog) {
        auto* Files = qobject_cast<QFileDialog*>(Dialog);
        if (!Files) return Dialog->close(), void();
        // Typed into the file name box, as an operator does: selectFile
        // leaves that box alone while it has the focus.
        auto* Name = Files->findChild<QLineEdit*>("fileNameEdit");
        if (!Name) return Dialog->close(), void();
        Name->setText(Path);
        QMetaObject::invokeMethod(Files, "accept");
    };
}

}  // namespace harrowmark::app::test
