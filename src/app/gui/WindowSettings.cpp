#include "app/gui/WindowSettings.h"

#include "app/gui/NumberBox.h"
#include "app/gui/ToolBarPager.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QWidget>

namespace harrowmark::app {

namespace {

constexpr const char* SizeKey = "size";
constexpr const char* HostName = "Edit1";

QWidget& Ribbon(QWidget& Window)
{
    auto* Pager = Window.findChild<TToolBarPager*>();
    return Pager ? *static_cast<QWidget*>(Pager) : Window;
}

}  // namespace

TWindowSettings::TWindowSettings(QWidget& Window) : FWindow(Window), FDefaults(Current()) {}

std::unique_ptr<QSettings> TWindowSettings::UserStore()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "harrowmark", "harrowmark");
}

std::map<QString, QVariant> TWindowSettings::Current() const
{
    std::map<QString, QVariant> Values;
    QWidget& Controls = Ribbon(FWindow);
    if (auto* Host = FWindow.findChild<QLineEdit*>(HostName)) Values[HostName] = Host->text();
    for (const TNumberBox* Box : Controls.findChildren<TNumberBox*>()) {
        if (!Box->objectName().isEmpty()) Values[Box->objectName()] = Box->text();
    }
    for (const QCheckBox* Box : Controls.findChildren<QCheckBox*>()) {
        if (!Box->objectName().isEmpty()) Values[Box->objectName()] = Box->isChecked();
    }
    Values[SizeKey] = FWindow.size();
    return Values;
}

void TWindowSettings::Apply(const std::map<QString, QVariant>& Values)
{
    const auto Value = [&Values](const QString& Name) {
        const auto Found = Values.find(Name);
        return Found == Values.end() ? QVariant() : Found->second;
    };
    QWidget& Controls = Ribbon(FWindow);
    if (auto* Host = FWindow.findChild<QLineEdit*>(HostName); Host && Value(HostName).canConvert<QString>()) {
        Host->setText(Value(HostName).toString());
    }
    for (TNumberBox* Box : Controls.findChildren<TNumberBox*>()) {
        if (const QVariant Text = Value(Box->objectName()); Text.isValid()) Box->SetText(Text.toString());
    }
    for (QCheckBox* Box : Controls.findChildren<QCheckBox*>()) {
        if (const QVariant Checked = Value(Box->objectName()); Checked.isValid()) Box->setChecked(Checked.toBool());
    }
    if (const QSize Size = Value(SizeKey).toSize(); Size.isValid() && !Size.isEmpty()) FWindow.resize(Size);
}

void TWindowSettings::Load(QSettings& Store)
{
    std::map<QString, QVariant> Values;
    for (const auto& [Name, Default] : FDefaults) {
        if (Store.contains(Name)) Values[Name] = Store.value(Name);
    }
    Apply(Values);
}

void TWindowSettings::Save(QSettings& Store) const
{
    for (const auto& [Name, Value] : Current()) Store.setValue(Name, Value);
    Store.sync();
}

void TWindowSettings::RestoreDefaults()
{
    Apply(FDefaults);
}

}  // namespace harrowmark::app
