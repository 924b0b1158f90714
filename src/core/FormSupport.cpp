#include "core/FormSupport.h"
#include <QGridLayout>
#include <QLineEdit>

#include "core/GlobalCode.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

const char kWarned[] = "warned";

} // namespace

QColor ColourFromRGB(qint32 value)
{
    const quint32 v = quint32(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

qint32 RGBFromColour(const QColor& colour)
{
    return qint32(quint32(colour.red()) | (quint32(colour.green()) << 8) | (quint32(colour.blue()) << 16));
}

void SetLabelWarned(QLabel* label, bool warned)
{
    // The state is kept beside the colour: the warning colour may equal the text colour.
    label->setProperty(kWarned, warned);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText,
               warned ? ColourFromRGB(NoTextCol) : label->window()->palette().color(QPalette::WindowText));
    label->setPalette(p);
}

bool IsLabelWarned(const QLabel* label)
{
    return label->property(kWarned).toBool();
}

bool ReportMissingFields(const QList<QLabel*>& labels, QChar lineEnd)
{
    QString missing;
    for (const QLabel* label : labels) {
        if (IsLabelWarned(label))
            missing += QStringLiteral("    ") + label->text().chopped(1) + lineEnd;
    }
    if (missing.isEmpty())
        return false;
    dlg::messageBox(QStringLiteral("The followings fields must be completed:") + lineEnd + missing, dlg::OkOnly,
                    QStringLiteral("Form not complete"));
    return true;
}

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

QDialogButtonBox* MakeOkCancelButtons(QWidget* parent, QPushButton*& ok, QPushButton*& cancel)
{
    ok = new QPushButton(QStringLiteral("&Ok"), parent);
    ok->setObjectName(QStringLiteral("OkBtn"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("&Cancel"), parent);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    auto* buttons = new QDialogButtonBox(parent);
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    return buttons;
}

void LayOutUserAndPasswords(QGridLayout* grid, QWidget* labelParent, QLineEdit* const (&boxes)[3], QLabel* (&labels)[3],
                            const char* const (&captions)[3])
{
    for (int i = 0; i < 3; ++i) {
        boxes[i]->setMaxLength(50);
        if (i > 0)
            boxes[i]->setEchoMode(QLineEdit::Password);
        labels[i] = new QLabel(QLatin1String(captions[i]), labelParent);
        labels[i]->setObjectName(QStringLiteral("Label_%1").arg(i));
        labels[i]->setBuddy(boxes[i]);
        grid->addWidget(labels[i], i, 0);
        grid->addWidget(boxes[i], i, 1);
    }
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption, QWidget* buddy)
{
    auto* label = Named(new QLabel(caption, parent), name);
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption)
{
    return Named(new QPushButton(caption, parent), name);
}

QLineEdit* MakeTextBox(QWidget* parent, const QString& name, int maxLength)
{
    auto* box = Named(new QLineEdit(parent), name);
    box->setMaxLength(maxLength);
    return box;
}

ctl::ComboBox* MakeLookupCombo(QWidget* parent, const QString& name)
{
    auto* combo = MakeDropList(parent, name);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    return combo;
}

ctl::ComboBox* MakeDropList(QWidget* parent, const QString& name)
{
    auto* combo = Named(new ctl::ComboBox(parent), name);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(16);
    return combo;
}

void SetLookupClosed(QComboBox* combo, bool closed)
{
    combo->setProperty("Tag", closed ? QStringLiteral(" ") : QString());
}

bool IsLookupClosed(const QComboBox& combo)
{
    return !combo.property("Tag").toString().isEmpty();
}

LookupKey TypedLookupKey(const QComboBox& combo, const QKeyEvent& key, int textLimit)
{
    const int k = key.key();
    const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
    const bool erase = k == Qt::Key_Backspace || k == Qt::Key_Delete;
    if (key.text().isEmpty() && !enter && !erase)
        return LookupKey::Pass; // arrows still choose listed entries
    if (IsLookupClosed(combo))
        return LookupKey::Discard;
    if (enter)
        return LookupKey::Validate;
    return !erase && combo.currentText().size() >= textLimit ? LookupKey::Discard : LookupKey::Pass;
}

QTimer* MakeEditorTimer(QObject* owner, const std::function<void()>& tick)
{
    auto* timer = new QTimer(owner);
    timer->setObjectName(QStringLiteral("Timer1"));
    timer->setInterval(500);
    QObject::connect(timer, &QTimer::timeout, owner, tick);
    return timer;
}

void PaintSaveButton(QAbstractButton* button, bool unsaved)
{
    const QColor colour = unsaved ? ColourFromRGB(NoTextCol) : QApplication::palette(button).color(QPalette::Button);
    if (button->palette().color(QPalette::Button) == colour)
        return;
    QPalette p = button->palette();
    p.setColor(QPalette::Button, colour);
    button->setPalette(p);
}

int AskToSaveBeforeClosing()
{
    return dlg::messageBox(QStringLiteral("Some of the data has changed.\nOkay to update before exiting?"),
                           dlg::YesNoCancel | dlg::Question | dlg::DefaultButton2, QStringLiteral("Warning"));
}
