/*
 * Copies the values of named controls into a map and back, and moves that map to and from a
 * QSettings store. The snapshot taken at construction serves both as the defaults and as the list
 * of names Load looks for, so the object must be made after the controls and before Load. Current
 * and Apply have to visit the same controls under the same keys, which is why they share the
 * lookup helpers.
 */
#include "app/gui/WindowSettings.h"

#include "app/gui/NumberBox.h"
#include "app/gui/ToolBarPager.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QWidget>

#include <vector>

namespace harrowmark::app {

namespace {

// Shares one set of keys with the controls' object names, so no kept control may be called "size".
constexpr const char* SizeKey = "size";
constexpr const char* HostName = "Edit1";

constexpr const char* AlertRulesName = "AlertRules";

// Null when the window has no such dialog, which the callers take as nothing to keep there.
QWidget* AlertRules(QWidget& Window)
{
    return Window.findChild<QWidget*>(AlertRulesName, Qt::FindDirectChildrenOnly);
}

// The operator's text boxes, not the ones inside the number boxes.
std::vector<QLineEdit*> TextBoxes(QWidget& Root)
{
    std::vector<QLineEdit*> Boxes;
    for (QLineEdit* Edit : Root.findChildren<QLineEdit*>()) {
        // The underscore counts: the host box, "Edit1", does not match and is handled by its own
        // name.
        if (Edit->objectName().startsWith("Edit_")) Boxes.push_back(Edit);
    }
    return Boxes;
}

// Where the kept controls are: the ribbon and the alert rules dialog (whose
// text boxes are kept too).
std::vector<QWidget*> Roots(QWidget& Window)
{
    auto* Pager = Window.findChild<TToolBarPager*>();
    // Without a ribbon the whole window is searched. The dialog's controls then turn up twice,
    // which only repeats the same value.
    std::vector<QWidget*> Roots{Pager ? static_cast<QWidget*>(Pager) : &Window};
    if (auto* Rules = AlertRules(Window)) Roots.push_back(Rules);
    return Roots;
}

template <typename TControl>
std::vector<TControl*> Controls(QWidget& Window)
{
    std::vector<TControl*> All;
    for (QWidget* Root : Roots(Window)) {
        for (TControl* Control : Root->findChildren<TControl*>()) All.push_back(Control);
    }
    return All;
}

}  // namespace

// Current reads FWindow, so FWindow must stay declared before FDefaults: members are initialised
// in the order of declaration.
TWindowSettings::TWindowSettings(QWidget& Window) : FWindow(Window), FDefaults(Current()) {}

std::unique_ptr<QSettings> TWindowSettings::UserStore()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "harrowmark", "harrowmark");
}

std::map<QString, QVariant> TWindowSettings::Current() const
{
    std::map<QString, QVariant> Values;
    if (auto* Host = FWindow.findChild<QLineEdit*>(HostName)) Values[HostName] = Host->text();
    for (const TNumberBox* Box : Controls<TNumberBox>(FWindow)) {
        // A control without a name has no key to be stored under and is left out.
        if (!Box->objectName().isEmpty()) Values[Box->objectName()] = Box->text();
    }
    if (auto* Rules = AlertRules(FWindow)) {
        for (const QLineEdit* Edit : TextBoxes(*Rules)) Values[Edit->objectName()] = Edit->text();
    }
    for (const QCheckBox* Box : Controls<QCheckBox>(FWindow)) {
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
    // A missing name yields an invalid QVariant, which converts to nothing, so this one test also
    // covers an absent key.
    if (auto* Host = FWindow.findChild<QLineEdit*>(HostName); Host && Value(HostName).canConvert<QString>()) {
        Host->setText(Value(HostName).toString());
    }
    for (TNumberBox* Box : Controls<TNumberBox>(FWindow)) {
        if (const QVariant Text = Value(Box->objectName()); Text.isValid()) Box->SetText(Text.toString());
    }
    if (auto* Rules = AlertRules(FWindow)) {
        for (QLineEdit* Edit : TextBoxes(*Rules)) {
            if (const QVariant Text = Value(Edit->objectName()); Text.canConvert<QString>()) Edit->setText(Text.toString());
        }
    }
    for (QCheckBox* Box : Controls<QCheckBox>(FWindow)) {
        // An INI file gives a switch back as the text "true" or "false", which toBool understands.
        if (const QVariant Checked = Value(Box->objectName()); Checked.isValid()) Box->setChecked(Checked.toBool());
    }
    // A missing or foreign value becomes an invalid size; a size such as 0 x 300 is valid but
    // empty, and is refused as well.
    if (const QSize Size = Value(SizeKey).toSize(); Size.isValid() && !Size.isEmpty()) FWindow.resize(Size);
}

void TWindowSettings::Load(QSettings& Store)
{
    std::map<QString, QVariant> Values;
    // Only names known from construction are read, so other keys in the store are ignored. Names
    // the store lacks stay out of the map, and their controls keep what they show.
    for (const auto& [Name, Default] : FDefaults) {
        if (Store.contains(Name)) Values[Name] = Store.value(Name);
    }
    Apply(Values);
}

void TWindowSettings::Save(QSettings& Store) const
{
    for (const auto& [Name, Value] : Current()) Store.setValue(Name, Value);
    // Writes the file now instead of at some later time of the store's choosing.
    Store.sync();
}

void TWindowSettings::RestoreDefaults()
{
    Apply(FDefaults);
}

}  // namespace harrowmark::app
