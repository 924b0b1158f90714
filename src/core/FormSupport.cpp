/*
 * Builds and runs the common parts of the program's forms: labels, boxes, drop lists, button rows,
 * list screens, the questions asked before closing, and conversions between packed colour numbers
 * and QColor. Most functions are stateless helpers that make widgets under a given parent or act
 * on those handed in, leaving the saving, deleting and refilling to the caller's callbacks. What
 * must be remembered between calls is kept on the widget itself as a dynamic property: a label's
 * warned state, a box's typing limit, a combo's closed flag. A few paths also use program-wide
 * values, namely NoTextCol for the warning colour, CodedNameParts for a split lookup text and
 * DialogResult for what a closed editor hands back.
 */
#include "core/FormSupport.h"
#include <QGridLayout>
#include <QLineEdit>

#include "core/GlobalCode.h"
#include "platform/controls/Controls.h"
#include "platform/controls/FastList.h"
#include "platform/dialogs/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QTreeView>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>

namespace {

// The property under which SetLabelWarned leaves a label's state for IsLabelWarned to read; both
// must use the same name.
const char kWarned[] = "warned";

} // namespace

namespace {

// The palette's colour of a system-colour value (&H800000nn, nn the system colour's number).
QColor systemColour(quint32 index)
{
    // The position in the table is the system colour's number, so an entry may be neither moved
    // nor left out.
    static const QPalette::ColorRole roles[] = {
        QPalette::Button,          // 0 scroll bar
        QPalette::Window,          // 1 desktop
        QPalette::Highlight,       // 2 active caption
        QPalette::Mid,             // 3 inactive caption
        QPalette::Window,          // 4 menu
        QPalette::Base,            // 5 window
        QPalette::Shadow,          // 6 window frame
        QPalette::WindowText,      // 7 menu text
        QPalette::WindowText,      // 8 window text
        QPalette::HighlightedText, // 9 caption text
        QPalette::Mid,             // 10 active border
        QPalette::Mid,             // 11 inactive border
        QPalette::Dark,            // 12 application workspace
        QPalette::Highlight,       // 13 highlight
        QPalette::HighlightedText, // 14 highlighted text
        QPalette::Button,          // 15 button face
        QPalette::Dark,            // 16 button shadow
        QPalette::PlaceholderText, // 17 grey text
        QPalette::ButtonText,      // 18 button text
        QPalette::WindowText,      // 19 inactive caption text
        QPalette::Light,           // 20 button highlight
        QPalette::Shadow,          // 21 3D dark shadow
        QPalette::Midlight,        // 22 3D light
        QPalette::ToolTipText,     // 23 tooltip text
        QPalette::ToolTipBase,     // 24 tooltip background
    };
    // The palette is read on each call, so the colours follow a change of the application's
    // palette. A number past 24, the end of the table, gets the window text colour.
    const QPalette palette = QApplication::palette();
    return palette.color(index < std::size(roles) ? roles[index] : QPalette::WindowText);
}

// Relative luminance, 0 for black to 1 for white: each channel is turned from its sRGB value into
// linear light, then weighted. The weights add up to 1, with green counting most.
double luminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace

// Turns a packed colour number into a QColor. The top bit tells the two forms apart: &H80000005 is
// looked up as system colour 5, the window's base colour, while a value without that bit holds the
// three channels themselves.
QColor ColourFromRGB(qint32 value)
{
    // Made unsigned first, since a system-colour value is negative as a qint32 and the masks and
    // shifts below should work on plain bits.
    const quint32 v = quint32(value);
    if (v & 0x80000000u)
        return systemColour(v & 0xFFFFFFu);
    // Red is in the lowest byte, the reverse of the usual RRGGBB order: &HC08040 gives red &H40,
    // green &H80 and blue &HC0.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// The ratio runs from 1 for equal colours to 21 for black on white (1.05 / 0.05). The lighter
// colour is always put on top, so the order of the arguments does not matter.
double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The reverse of ColourFromRGB for plain colours. Alpha is dropped and the top bit is never set,
// so a system colour sent through both functions comes back as the fixed colour it had at that
// moment.
qint32 RGBFromColour(const QColor& colour)
{
    return qint32(quint32(colour.red()) | (quint32(colour.green()) << 8) | (quint32(colour.blue()) << 16));
}

namespace {

// The warning colour as a caption's text can show it on the window: itself when it reads
// there, else the nearest shade of its hue that does (red for a colour of no hue, as white,
// the default, is): a caption on a box of that colour would look like an empty field.
QColor readableWarning(const QColor& warning, const QColor& window)
{
    // A warning colour is left alone from a ratio of 3, but once it has to be changed the search
    // below goes on to 4.5.
    if (ContrastRatio(warning, window) >= 3.0)
        return warning;
    // White has saturation 0 and so is replaced by the dark red. On a white window that red
    // already has a ratio of about 6.5, so the loop stops at its first step with the red
    // unchanged.
    const QColor hued = warning.hslSaturation() < 64 ? QColor(0xC0, 0, 0) : warning;
    // At a luminance of about 0.18 black and white stand out equally well, at roughly 4.6 each.
    // Above it darkening is the way to more contrast, below it lightening.
    const bool darken = luminance(window) > 0.18;
    QColor shade = hued.toHsl();
    // Only the lightness moves, 8 of its 255 steps at a time, so hue and saturation stay. If no
    // step reaches the ratio, the last shade tried is used.
    for (int light = shade.lightness(); light >= 0 && light <= 255; light += darken ? -8 : 8) {
        shade.setHsl(shade.hslHue(), shade.hslSaturation(), light);
        if (ContrastRatio(shade, window) >= 4.5)
            break;
    }
    return shade.toRgb();
}

} // namespace

// Marks or unmarks a caption. Both the normal text colour and the background come from the
// window's palette and not from the label's own, which may still hold the warning colour of an
// earlier call, so unmarking restores the usual look.
void SetLabelWarned(QLabel* label, bool warned)
{
    // The state is kept beside the colour: the warning colour may equal the text colour.
    label->setProperty(kWarned, warned);
    const QPalette window = label->window()->palette();
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, warned ? readableWarning(ColourFromRGB(NoTextCol), window.color(QPalette::Window))
                                            : window.color(QPalette::WindowText));
    p.setColor(QPalette::Window, window.color(QPalette::Window));
    // Without a filled background only the text shows the warning.
    label->setAutoFillBackground(false);
    label->setPalette(p);
}

// A label that SetLabelWarned has never touched has no such property, and the invalid QVariant
// reads as false.
bool IsLabelWarned(const QLabel* label)
{
    return label->property(kWarned).toBool();
}

// Returns true when something is missing and the person has been told, false when the form may go
// on. It looks only at the warned state, so the labels must have been brought up to date with
// SetLabelWarned first.
bool ReportMissingFields(const QList<QLabel*>& labels, QChar lineEnd)
{
    QString missing;
    for (const QLabel* label : labels) {
        // The caption's last character, normally its colon, is cut off: "Name:" is listed as "
        // Name". A caption without one would lose a letter.
        if (IsLabelWarned(label))
            missing += QStringLiteral("    ") + label->text().chopped(1) + lineEnd;
    }
    if (missing.isEmpty())
        return false;
    dlg::messageBox(QStringLiteral("The followings fields must be completed:") + lineEnd + missing, dlg::OkOnly,
                    QStringLiteral("Form not complete"));
    return true;
}

// Override cursors form a stack, so these objects may be nested: each destructor takes off one
// cursor, and the usual one is back when the outermost object goes, also when a scope is left by
// an exception.
WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

// Nothing is connected here: the caller joins the box's accepted and rejected signals, or the
// clicks of the buttons handed back through ok and cancel. The roles let the box order the buttons
// as the platform does.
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

// Lays out three rows of caption and box, the first shown plainly and the other two as passwords.
// The array references take exactly three elements, so a call with another number does not
// compile. The labels made are handed back through labels.
void LayOutUserAndPasswords(QGridLayout* grid, QWidget* labelParent, QLineEdit* const (&boxes)[3], QLabel* (&labels)[3],
                            const char* const (&captions)[3])
{
    for (int i = 0; i < 3; ++i) {
        LimitTyping(boxes[i], 50);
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

// Gives a list without a visible caption a name for assistive tools, and a hidden label as its
// buddy. The list needs its parent and object name beforehand, since the label is made under that
// parent and named after the list with "Lbl" added.
void NameDropList(QComboBox* list, const QString& caption)
{
    list->setAccessibleName(caption);
    MakeLabel(list->parentWidget(), list->objectName() + QLatin1String("Lbl"), caption + QLatin1Char(':'), list)
        ->hide();
}

// As NameDropList, but with the label shown in front of the list. The row returned belongs to no
// layout yet, so the caller must add it to one; the list takes the spare width.
QHBoxLayout* CaptionDropList(QComboBox* list, const QString& caption)
{
    list->setAccessibleName(caption);
    auto* row = new QHBoxLayout;
    row->addWidget(
        MakeLabel(list->parentWidget(), list->objectName() + QLatin1String("Lbl"), caption + QLatin1Char(':'), list));
    row->addWidget(list, 1);
    return row;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption)
{
    return Named(new QPushButton(caption, parent), name);
}

namespace {

const char* const kTypedLimit = "tbTypedLimit";

// Refuses a person's edit that would make the text longer than the limit, or than the text the
// program last put in the box where that was longer. A text the program sets (the box not
// modified) is taken whole.
class TypedLength : public QValidator {
public:
    // The box is the parent, so the validator goes with it unless LimitTyping removes it earlier.
    TypedLength(QLineEdit* box, int limit) : QValidator(box), m_box(box), m_limit(limit)
    {
        // The length is noted only while the box is unmodified, that is after the program set the
        // text. A person's typing leaves it as it was.
        connect(box, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (!m_box->isModified())
                m_set = text.size();
        });
    }
    // With a limit of 50 and a set text of 70 characters, the person may edit up to 70 and an edit
    // giving 71 is refused. With a set text of 20 the limit of 50 holds.
    State validate(QString& input, int&) const override
    {
        return !m_box->isModified() || input.size() <= std::max<qsizetype>(m_limit, m_set) ? Acceptable : Invalid;
    }

private:
    QLineEdit* m_box;
    int m_limit;
    qsizetype m_set = 0; // the length of the text the program last set
};

} // namespace

QLineEdit* MakeTextBox(QWidget* parent, const QString& name, int maxLength)
{
    auto* box = Named(new QLineEdit(parent), name);
    LimitTyping(box, maxLength);
    return box;
}

// May be called again to change or lift a limit. The earlier TypedLength is taken off the box
// before it is deleted; a validator of another kind is not deleted here.
void LimitTyping(QLineEdit* box, int maxLength)
{
    if (auto* earlier = dynamic_cast<const TypedLength*>(box->validator())) {
        box->setValidator(nullptr);
        delete earlier;
    }
    // Setting an invalid QVariant removes the property, so that TypedLimit falls back on the box's
    // own maximum when no new limit follows.
    box->setProperty(kTypedLimit, QVariant());
    // A limit at or above what a box takes by itself needs no validator and is treated as none.
    if (maxLength < UnlimitedTyping()) {
        box->setValidator(new TypedLength(box, maxLength));
        box->setProperty(kTypedLimit, maxLength);
    }
}

// The box behind this value is a widget, so the first call must come after the QApplication has
// been made.
int UnlimitedTyping()
{
    // Read from a box made once: a screen makes dozens of boxes, each a box's whole making.
    static const int limit = QLineEdit().maxLength();
    return limit;
}

// Callers must ask here and not maxLength() of the box, which LimitTyping leaves unchanged.
int TypedLimit(const QLineEdit* box)
{
    const QVariant limit = box->property(kTypedLimit);
    return limit.isValid() ? limit.toInt() : box->maxLength();
}

namespace {

// The least width of a box or a list that shows `characters` characters and also text, which
// its window has been given before it opens; at most half the screen.
template <class Box>
void widenForText(Box* box, int characters, const QString& text, int frame)
{
    const QFontMetrics metrics = box->fontMetrics();
    int needed = metrics.averageCharWidth() * characters;
    // The text counts only until the window is shown. After that a change of text brings the
    // minimum back to the width of the characters alone, so a box does not grow while someone
    // types. With 10 characters of 7 pixels and a text of 120, the need is 127 before opening and
    // 70 after.
    if (!box->window()->isVisible())
        needed = std::max(needed, metrics.horizontalAdvance(text) + metrics.averageCharWidth());
    const QScreen* screen = box->screen();
    const int most = screen ? screen->availableGeometry().width() / 2 : needed;
    box->setMinimumWidth(std::min(needed, most) + frame);
    // The width without the text is kept beside the minimum, so that code reading this property
    // can tell the usual width from one stretched for a long text.
    box->setProperty(dlg::kUsualWidth, std::min(metrics.averageCharWidth() * characters, most) + frame);
}

} // namespace

// Finds what the style adds around the text by asking for the size of contents that hold only the
// margins, then sets the width now and again at each change of text.
void ShowCharacters(QLineEdit* box, int characters)
{
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    const QMargins margins = box->textMargins() + box->contentsMargins();
    // The box's own margin of 2 a side, as its size hint counts it.
    const int frame = box->style()
                          ->sizeFromContents(QStyle::CT_LineEdit, &option,
                                             QSize(4 + margins.left() + margins.right(), 0), box)
                          .width();
    const auto fit = [box, characters, frame] { widenForText(box, characters, box->text(), frame); };
    fit();
    QObject::connect(box, &QLineEdit::textChanged, box, fit);
}

void ShowCharacters(QComboBox* list, int characters)
{
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = list->isEditable();
    option.frame = list->hasFrame();
    // The arrow and the frame: what the list needs beside its text.
    const QRect whole(0, 0, 400, 30);
    // The size is only a sample: what matters is the difference between the whole and its edit
    // field. If the style leaves 372 of the 400 for text, the frame is 400 - 372 + 4 = 32.
    option.rect = whole;
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    const int frame = whole.width() - field.width() + 4;
    const auto fit = [list, characters, frame] { widenForText(list, characters, list->currentText(), frame); };
    fit();
    QObject::connect(list, &QComboBox::currentTextChanged, list, fit);
}

// Sizes the window so that the list shows its columns in full and up to the given number of rows.
// It works out what the list needs, adds what exceeds the list's own size hint to that of the
// window, and limits the result to the screen.
void OpenToShowList(QWidget* window, QAbstractItemView* list, int rows)
{
    // The style and font must be in place before anything is measured.
    list->ensurePolished();
    QHeaderView* header = nullptr;
    if (auto* tree = qobject_cast<QTreeView*>(list))
        header = tree->header();
    else if (auto* table = qobject_cast<QTableView*>(list))
        header = table->horizontalHeader();
    // A view of another kind, or one without a model, leaves the window at its size.
    if (!header || !list->model())
        return;
    const bool table = qobject_cast<QTableView*>(list) != nullptr;
    // A list that fits its columns knows what they need from the widest texts it keeps; any
    // other is measured (up to a thousand rows a column).
    QList<int> needs;
    if (auto* fast = qobject_cast<ctl::FastListView*>(list))
        needs = fast->columnNeeds();
    else if (auto* items = qobject_cast<ctl::ListView*>(list))
        needs = items->columnNeeds();
    int width = 0;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        // A need of 0, or a column past the end of the needs, means not known, and the column is
        // measured below.
        if (c < needs.size() && needs[c] > 0) {
            width += needs[c];
            continue;
        }
        // A few pixels beside the widest text, so that it never touches the next column.
        const int column = std::max(list->sizeHintForColumn(c), header->sectionSizeHint(c)) + 6;
        // Only tables have their columns set here, and the last one is left as it is.
        if (table && c < header->count() - 1)
            header->resizeSection(c, column);
        width += column;
    }
    const int shown = std::min(rows, list->model()->rowCount());
    // The first row stands for all. An empty list has no row to measure, so one line of its font
    // and 4 pixels are taken, and room for one row is kept below.
    const int rowHeight = shown > 0 ? std::max(list->sizeHintForRow(0), 1) : list->fontMetrics().height() + 4;
    const int frame = 2 * list->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, list);
    const int bar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    // Room for the vertical scroll bar is counted even if all rows fit, so that it covers no
    // column when it appears. With a header of 24, 10 rows of 20 and a frame of 2, the height is
    // 226.
    const QSize needed(width + frame + bar, header->sizeHint().height() + std::max(shown, 1) * rowHeight + frame);
    const QSize usual = list->sizeHint();
    // The window's hint already includes the list at its usual size, so only the excess is added:
    // a list needing 400 with a usual width of 256 makes the window 144 wider. A list needing less
    // never shrinks it.
    QSize size = window->sizeHint()
                 + QSize(std::max(0, needed.width() - usual.width()), std::max(0, needed.height() - usual.height()));
    if (window->testAttribute(Qt::WA_Resized)) // asked again: never smaller than before
        size = size.expandedTo(window->size());
    // Applied last, so the screen's limit wins even over the size the window had before.
    if (const QScreen* screen = window->screen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(8, 34)); // its frame
    window->resize(size);
}

QPlainTextEdit* MakeNotesBox(QWidget* parent, const QString& name, int maxLength)
{
    auto* box = Named(new QPlainTextEdit(parent), name);
    box->setTabChangesFocus(true);
    // The setPlainText below raises textChanged again; that inner call finds the text within the
    // limit and returns at once. The surplus is cut from the end, so typing in the middle of a
    // full text pushes out its last characters.
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box, maxLength] {
        const QString text = box->toPlainText();
        if (text.size() <= maxLength)
            return;
        // Cut at the limit, the cursor kept where the typing stopped.
        const int position = qMin(box->textCursor().position(), maxLength);
        // Setting the text puts the cursor at the start and clears the undo history, so the cursor
        // is placed anew. With a limit of 10, position 12 becomes 10 and position 4 stays 4.
        box->setPlainText(text.left(maxLength));
        QTextCursor cursor = box->textCursor();
        cursor.setPosition(position);
        box->setTextCursor(cursor);
    });
    return box;
}

ctl::ComboBox* MakeLookupCombo(QWidget* parent, const QString& name)
{
    auto* combo = MakeDropList(parent, name);
    combo->makeEditable();
    // Enter must not add the typed text as an entry by itself: entries come in through
    // CheckLookupText, which gives them a key.
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

ctl::ComboBox* MakeDropList(QWidget* parent, const QString& name)
{
    auto* combo = Named(new ctl::ComboBox(parent), name);
    combo->setWidthInCharacters(16);
    return combo;
}

// The flag is a text of one blank in the "Tag" property; IsLookupClosed takes any text that is not
// empty as closed.
void SetLookupClosed(QComboBox* combo, bool closed)
{
    combo->setProperty("Tag", closed ? QStringLiteral(" ") : QString());
}

bool IsLookupClosed(const QComboBox& combo)
{
    return !combo.property("Tag").toString().isEmpty();
}

// Settles what was typed into a lookup: a listed text is chosen, an unknown one is added through
// the callbacks. addition.add answers with the new key, 0 when the entry should be looked for
// after a refill, or a negative number on failure. A closed combo is left alone.
void CheckLookupText(ctl::ComboBox& combo, const LookupAddition& addition)
{
    if (IsLookupClosed(combo))
        return;
    const QString typed = combo.currentText();
    SplitCodedName(typed);
    // Both parts are copied out of the shared CodedNameParts before any callback runs, since a
    // further split would replace them.
    const QString reference = CodedNameParts[0];
    const QString name = CodedNameParts[1];
    // Compares without regard to case and takes the first match, then puts the listed spelling in
    // place of the typed one.
    const auto chooseListed = [&combo](const QString& text) {
        for (int i = 0; i < combo.count(); ++i) {
            if (combo.itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
                combo.setListIndex(i);
                combo.setEditText(combo.itemText(i));
                return true;
            }
        }
        return false;
    };
    // Nothing typed, or a text without a name part, falls back on the first entry; an empty list
    // keeps the text as it is.
    if (typed.isEmpty() || name.isEmpty()) {
        if (combo.count() > 0) {
            combo.setListIndex(0);
            combo.setEditText(combo.itemText(0));
        }
        return;
    }
    if (chooseListed(typed))
        return;
    const qint32 key = addition.add(name, reference);
    if (key > 0) {
        // A true answer from the added callback means that the caller has dealt with the new
        // entry, so none is appended here.
        if (addition.added && addition.added(key, typed))
            return;
        combo.addEntry(typed, key);
        // The new entry is expected at the end, where it can be chosen by position; a combo that
        // sorted its entries would break this.
        combo.setListIndex(combo.count() - 1);
        combo.setEditText(typed);
    } else if (key == 0) {
        // The refill chose its first entry, which stays when the stored one is not listed.
        addition.refill();
        chooseListed(typed);
    } else if (addition.failed) {
        addition.failed();
    } else {
        // Without a failed callback, the combo is left with neither a choice nor a text.
        combo.setListIndex(-1);
        combo.setEditText(QString());
    }
}

// The key of the chosen entry, or none when nothing is chosen. In an editable combo the text must
// also equal the entry exactly, letter case included, so that a half-typed text is not taken for
// the entry chosen before it.
qint32 ChosenLookupData(const ctl::ComboBox& combo, qint32 none)
{
    const int index = combo.currentIndex();
    if (index < 0 || (combo.isEditable() && combo.currentText() != combo.itemText(index)))
        return none;
    return combo.entryData(index);
}

// The choice is cleared after the refill and not before, because a refill may itself choose an
// entry.
void ChooseLookupAgain(ctl::ComboBox& combo, const std::function<void()>& refill)
{
    refill();
    combo.setListIndex(-1);
    if (combo.isEditable())
        combo.setEditText(QString());
}

// Decides what a key press in a lookup should do. The closed test comes before Enter, so a closed
// combo neither takes text nor validates it.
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
    // With a limit of 50 and 50 characters typed, a further letter is discarded, while Backspace
    // and Delete still pass so that the text can be shortened.
    return !erase && combo.currentText().size() >= textLimit ? LookupKey::Discard : LookupKey::Pass;
}

// ---------------------------------------------------------------- the small editors

QGridLayout* MakeFieldGrid(std::initializer_list<std::pair<QWidget*, QWidget*>> rows, QWidget* parent)
{
    // With a parent the grid becomes that widget's layout, so the widget must not have one yet;
    // without, the caller has to place the grid.
    auto* grid = parent ? new QGridLayout(parent) : new QGridLayout;
    int row = 0;
    for (const auto& [label, field] : rows) {
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row++, 1);
    }
    return grid;
}

// With enterSaves, Enter in a field presses Add. Otherwise neither button may become the default
// by itself, so Enter does not save or close the editor unasked.
void MakeAddExitButtons(QWidget* editor, QPushButton*& add, QPushButton*& exit, bool enterSaves)
{
    add = MakeButton(editor, QStringLiteral("AddBtn"), QStringLiteral("&Add"));
    exit = MakeButton(editor, QStringLiteral("CanBtn"), QStringLiteral("E&xit"));
    if (enterSaves)
        add->setDefault(true);
    else
        add->setAutoDefault(false);
    exit->setAutoDefault(false);
}

namespace {

// Installs the editor's main layout with the button row as its only item. The callers insert the
// rest by index, 0 and upwards, which keeps the buttons at the bottom.
QVBoxLayout* layOutButtonsBelow(QWidget* editor, QPushButton* add, QPushButton* exit)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(add);
    buttons->addWidget(exit);
    auto* main = new QVBoxLayout(editor);
    main->addLayout(buttons);
    return main;
}

} // namespace

void LayOutEditor(QWidget* editor, QLayout* fields, QPushButton* add, QPushButton* exit, QWidget* middle)
{
    QVBoxLayout* main = layOutButtonsBelow(editor, add, exit);
    main->insertLayout(0, fields);
    // Index 1 lies between the fields and the buttons; the stretch of 1 gives this widget the
    // spare height.
    if (middle)
        main->insertWidget(1, middle, 1);
}

void LayOutEditor(QWidget* editor, QWidget* fields, QPushButton* add, QPushButton* exit)
{
    layOutButtonsBelow(editor, add, exit)->insertWidget(0, fields);
}

// After a failed save the editor stays open and its timer keeps running. The qualified accept()
// avoids the virtual call, so an editor may use this inside its own accept() without calling
// itself.
bool AcceptWhenSaved(QDialog* editor, QTimer* timer, const std::function<bool()>& save)
{
    if (!save())
        return false;
    timer->stop();
    editor->QDialog::accept();
    return true;
}

// The timer is returned stopped, so the caller starts it. It belongs to owner, which also bounds
// the connection to tick, called every half second while it runs.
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
    // The usual colour comes from the application's palette for buttons, as the button's own may
    // hold the warning colour by now.
    const QColor colour = unsaved ? ColourFromRGB(NoTextCol) : QApplication::palette(button).color(QPalette::Button);
    // Leaving early when nothing changes makes repeated calls cheap, with no new palette or
    // repaint.
    if (button->palette().color(QPalette::Button) == colour)
        return;
    QPalette p = button->palette();
    p.setColor(QPalette::Button, colour);
    button->setPalette(p);
}

namespace {

// The second button, No, is the default, so Enter pressed without reading does not save. The
// answer is returned as dlg gives it.
int askToSaveBefore(const QString& doing)
{
    return dlg::messageBox(QStringLiteral("Some of the data has changed.\nOkay to update before ") + doing
                               + QLatin1Char('?'),
                           dlg::YesNoCancel | dlg::Question | dlg::DefaultButton2, QStringLiteral("Warning"));
}

} // namespace

int AskToSaveBeforeClosing()
{
    return askToSaveBefore(QStringLiteral("exiting"));
}

int AskToSaveBeforeContinuing()
{
    return askToSaveBefore(QStringLiteral("continuing"));
}

// True when the editor may close: nothing unsaved, the answer No, or Yes followed by a save that
// worked. Cancel and a failed save keep it open.
bool MayCloseEditor(bool unsaved, const std::function<bool()>& save)
{
    if (!unsaved)
        return true;
    const int answer = AskToSaveBeforeClosing();
    if (answer == dlg::Cancel)
        return false;
    return answer != dlg::Yes || save();
}

// saved is taken by reference because save may set it while MayCloseEditor runs; a copy would
// still hold the value from before the question and DialogResult would be wrongly cleared.
bool CloseEditorUnlessKept(bool unsaved, const bool& saved, QTimer* timer, const std::function<bool()>& save)
{
    if (!MayCloseEditor(unsaved, save))
        return false;
    // Only a save of this opening hands anything back: a refused or failed one leaves 0.
    if (!saved)
        DialogResult = 0;
    timer->stop();
    return true;
}

// ---------------------------------------------------------------- the list screens

namespace {

// Delete and Enter on the rows of a list screen.
class ListScreenKeys : public QObject {
public:
    // The list is the parent, so the filter lives as long as the list; the actions are copied and
    // need not outlive the call.
    ListScreenKeys(const ListScreenControls& controls, const ListScreenActions& actions)
        : QObject(controls.mainList), m_delBtn(controls.delBtn), m_actions(actions)
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The key calls the action directly and not through the button, so the enabled state is
        // tested here. It is consumed even when the button is disabled, and the list does not see
        // it.
        if (key == Qt::Key_Delete) {
            if (m_delBtn->isEnabled())
                m_actions.del();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_actions.edit();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPushButton* m_delBtn;
    ListScreenActions m_actions;
};

} // namespace

// Builds the whole layout of a list screen and joins each button to its action. A button may go
// without an action, but edit is also called by Enter and double click, and del by the Delete key,
// so both must be given.
ListScreenControls MakeListScreen(QDialog* screen, QWidget* above, const ListScreenActions& actions)
{
    ListScreenControls c;
    c.mainList = Named(new ctl::ListView(screen), QStringLiteral("MainList"));
    c.mainList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const auto button = [screen](const char* name, const char* caption, const std::function<void()>& action) {
        QPushButton* b = MakeButton(screen, QLatin1String(name), QString::fromUtf8(caption));
        // No button may take Enter for itself, which on the list means edit.
        b->setAutoDefault(false);
        if (action)
            QObject::connect(b, &QPushButton::clicked, screen, action);
        return b;
    };
    c.addBtn = button("AddBtn", "&Add", actions.add);
    c.editBtn = button("EditBtn", "&Edit", actions.edit);
    c.delBtn = button("DelBtn", "&Delete", actions.del);
    c.refBtn = button("RefBtn", "&Refresh", actions.refresh);
    c.exitBtn = button("ExitBtn", "E&xit", [screen] { screen->reject(); });
    QObject::connect(c.mainList, &QTreeWidget::itemDoubleClicked, screen, actions.edit);
    // The filter copies the pointer to the delete button, so it can be made only after the
    // buttons.
    c.mainList->installEventFilter(new ListScreenKeys(c, actions));

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {c.addBtn, c.editBtn, c.delBtn, c.refBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(c.exitBtn);
    auto* left = new QVBoxLayout;
    if (above)
        left->addWidget(above);
    left->addWidget(c.mainList, 1);
    auto* layout = new QHBoxLayout(screen);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    return c;
}

// Sorts its own copy and appends after the entries already there. The order is by character code,
// so "Zebra" comes before "apple", and entries with equal texts may come in either order.
void AddEntriesSorted(ctl::ComboBox& combo, QList<QPair<QString, qint32>> entries)
{
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [text, data] : entries)
        combo.addEntry(text, data);
}

void DeleteSelectedRows(ctl::ListView& list, const std::function<RowDeletion(ctl::ListItem*)>& del,
                        const std::function<bool(ctl::ListItem*)>& refused)
{
    // Positions start at 1 and move on only past a row that stays. When row 1 of 3 is deleted, the
    // old row 2 becomes row 1 and is looked at next, so none is skipped; the count is read afresh
    // each time.
    for (int index = 1; index <= list.count();) {
        ctl::ListItem* item = list.itemAt(index);
        if (!item->isSelected()) {
            ++index;
            continue;
        }
        // A refused row and a No to the question both leave this value, and the row is then
        // treated like one that del kept.
        RowDeletion outcome = RowDeletion::Kept;
        if (!(refused && refused(item))
            && dlg::messageBox(QStringLiteral("Okay to delete item '") + item->text() + QLatin1Char('\''),
                               dlg::YesNo | dlg::Question, QStringLiteral("Confirm Deletion"))
                   == dlg::Yes)
            outcome = del(item);
        // Stops at once: the rows not yet reached stay selected, and the first row is not chosen.
        if (outcome == RowDeletion::Stop)
            return;
        if (outcome == RowDeletion::Deleted) {
            list.removeItem(item->key());
            continue;
        }
        item->setSelected(false);
        ++index;
    }
    if (list.count() > 0)
        list.setSelectedItem(list.itemAt(1));
}

// ---------------------------------------------------------------- pop-up menus of tools

QAction* AddMenuTool(QMenu* menu, const char* id, const char* caption, const std::function<void(const QString&)>& click)
{
    // The lambda keeps the id's pointer and not a copy of its text, so id must last as long as the
    // menu, as a string literal does.
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QLatin1String(id));
    QObject::connect(action, &QAction::triggered, menu, [click, id] { click(QLatin1String(id)); });
    return action;
}

void AddMenuTools(QMenu* menu, std::initializer_list<MenuTool> tools, const std::function<void(const QString&)>& click)
{
    for (const MenuTool& tool : tools) {
        AddMenuTool(menu, tool.id, tool.caption, click);
        if (tool.separatorAfter)
            menu->addSeparator();
    }
}

QLineEdit* AddFindTool(QMenu* menu, const std::function<void()>& enter)
{
    auto* box = Named(new QLineEdit, QStringLiteral("ID_FindBox"));
    box->setPlaceholderText(QStringLiteral("Find"));
    box->setAccessibleName(QStringLiteral("Find"));
    auto* find = new QWidgetAction(menu);
    find->setObjectName(QStringLiteral("ID_Find"));
    find->setText(QStringLiteral("Find"));
    // The action takes ownership of the box, which was made without a parent, so box and action go
    // with the menu.
    find->setDefaultWidget(box);
    menu->addAction(find);
    QObject::connect(box, &QLineEdit::returnPressed, menu, enter);
    return box;
}

// To be called from an event filter installed on both viewports, which receive a scroll area's
// mouse events, and on the search box. A right click opens the menu but returns false, so the list
// still handles the release.
bool FilterListPaneEvent(QObject* watched, QEvent* event, QAbstractScrollArea* first, QAbstractScrollArea* second,
                         QLineEdit* search, const std::function<void(bool first, const QPoint& at)>& menu)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonRelease && (watched == first->viewport() || watched == second->viewport())) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton)
            menu(watched == first->viewport(), mouse->globalPosition().toPoint());
    } else if (watched == search && type == QEvent::KeyPress
               && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Escape is consumed here; passed on, it could reach the dialog and close it.
        search->clear();
        return true;
    }
    return false;
}

void SetTabOrder(std::initializer_list<QWidget*> widgets)
{
    // Qt links two widgets at a time, so each is joined to the one before it; fewer than two
    // widgets change nothing.
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

// ---------------------------------------------------------------- the pickers of two lists

MoveButtons MakeMoveButtons(QWidget* parent, const QString& addName, const QString& removeName,
                            const QString& clearName)
{
    MoveButtons b;
    QStyle* style = parent->style();
    b.add = MakeButton(parent, addName, QStringLiteral("Add"));
    b.add->setIcon(style->standardIcon(QStyle::SP_ArrowRight));
    b.remove = MakeButton(parent, removeName, QStringLiteral("Remove"));
    b.remove->setIcon(style->standardIcon(QStyle::SP_ArrowLeft));
    b.clear = MakeButton(parent, clearName, QStringLiteral("Clear"));
    b.clear->setIcon(style->standardIcon(QStyle::SP_DialogResetButton));
    // The column has no parent until the caller adds it to a layout. The stretches at both ends
    // keep the buttons in the middle, and their clicks are left for the caller to connect.
    b.column = new QVBoxLayout;
    b.column->addStretch(1);
    for (QPushButton* button : {b.add, b.remove, b.clear})
        b.column->addWidget(button);
    b.column->addStretch(1);
    return b;
}

void MoveSelectedRows(ctl::ListView& from, ctl::ListView& to)
{
    for (ctl::ListItem* item : from.items()) {
        if (!item->isSelected())
            continue;
        // Key and text are read before the removal, after which item must not be used.
        const QString key = item->key();
        const QString text = item->text();
        from.removeItem(key);
        // A row whose key is already in the target is still taken out of the source, so no key
        // appears twice.
        if (!to.findItem(key))
            to.addItem(key, text);
    }
}

// click() does nothing on a disabled button, so a double click is allowed exactly when the button
// is.
void PressOnDoubleClick(QTreeWidget* list, QAbstractButton* button)
{
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, button, [button] { button->click(); });
}
