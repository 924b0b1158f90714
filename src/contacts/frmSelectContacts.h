#pragma once
// The contact picker: every contact on one side, the chosen ones on the other, handed back on
// Exit into the opener's list or resource tree, or stored as a course's students, an event's
// attendees or an assessment's candidates, as the opener's mode says. A new one for each use.
#include "contacts/ContactPanes.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class ContactListView;
struct EnrolmentChange;
class QLabel;
class QLineEdit;
namespace ctl {
class ComboBox;
class FastListView;
class ListView;
class TreeView;
} // namespace ctl

// The opener's mode (Form_Setup's first argument): what the chosen contacts become.
enum SelectContactsMode {
    SelectAddToList = 1,            // added to the opener's list, none twice
    SelectEnrolStudents = 2,        // a course's students (Ref1 the course, Ref2 its limit)
    SelectEventAttendees = 3,       // an event's attendees (Ref1 the course, Ref3 the event)
    SelectExamCandidates = 4,       // an assessment's candidates (Ref1 the course, Ref3 the assessment)
    SelectOrganisationContacts = 5, // the opener's list of an organisation's contacts
    SelectAwardRecipients = 6,      // the opener's list of award recipients
    SelectResourceAttendees = 7,    // attendees under the selected events of a resource tree
};

class frmSelectContacts : public QDialog, public ContactPanes {
    Q_OBJECT
public:
    explicit frmSelectContacts(QWidget* parent = nullptr);
    ~frmSelectContacts() override;

    // Stores the mode, the opener's control and keys, then applies the user's rights. The
    // control must outlive the picker's showing; modes 1 to 6 take a list, 7 a tree. Modes 2
    // to 4 write what is chosen themselves and hand nothing back to a control: they may take none.
    void Form_Setup(int mode, ctl::ListView& target, qint32 ref1, qint32 ref2, qint32 ref3);
    void Form_Setup(int mode, qint32 ref1, qint32 ref2, qint32 ref3);
    void Form_Setup(int mode, ctl::TreeView& target, qint32 ref1, qint32 ref2, qint32 ref3);
    void ApplyUserRights();
    // Writes the number of chosen contacts, with "/" and the limit when Ref2 is not 0.
    void UpdateCount();
    // Lists those contacts as chosen to begin with, read in one go, and shows the count; false
    // when the read failed (the user was told), in which case the picker is not to be shown:
    // its hand-back would take the missing rows for rows the user removed. For a course's
    // students, stamp is the course's change stamp as of which they were its students (-1:
    // not known).
    bool chooseFirst(const QList<qint32>& contactRefs, qint64 stamp = -1);
    // What the hand-back of a course's students wrote; nullptr when it wrote nothing.
    const EnrolmentChange* enrolment() const { return m_enrolment.get(); }

    // ---- handlers (public for the openers and for tests)
    void ConcessionList_Click();
    void SearchBox_Change();
    void AddCBtn_Click() override;
    void RemCBtn_Click() override;
    void ClearCBtn_Click();
    void RefBtn_Click() override;
    void AddBtn_Click() override;
    void ViewBtn_Click();
    void FindBtn_Click();
    void ExitBtn_Click();
    void showMenu(bool overAvailable, const QPoint& globalPos);

    // ---- controls (each one's objectName is its member's name); the buttons and the menu are
    // ContactPanes'
    ctl::ComboBox* ConcessionList = nullptr;
    QLineEdit* SearchBox = nullptr;
    ContactListView* ContactList = nullptr;
    // Keys and shared text, as the available list: a course's thousands of students open and
    // close without a row object each.
    ctl::FastListView* SelectedList = nullptr;
    QLabel* SelectedLabel = nullptr;

public slots:
    // However the window closes: the opener's control is let go and DialogResult tells
    // whether a contact was saved in an editor opened from here (1) or not (0).
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Notes the contacts the opener listed, against which a course's students change.
    void showEvent(QShowEvent* event) override;

private:
    void buildScreen();
    void Form_Load();
    void selectAll() override;
    // Opens contactRef in a new editor; true when a contact was saved there.
    void viewContact(qint32 contactRef);
    void contactsSaved();
    // The hand-back; false when it was refused and the picker stays open.
    bool handBack();
    void handBackToList(ctl::ListView& target);
    void handBackToTree(ctl::TreeView& tree);

    int m_mode = 0;
    QPointer<ctl::ListView> m_list;
    QPointer<ctl::TreeView> m_tree;
    qint32 m_ref1 = 0, m_ref2 = 0, m_ref3 = 0;
    bool ContactsChanged = false;
    QList<qint32> m_openedWith;
    qint64 m_openedStamp = -1;
    bool m_refused = false; // a hand-back was refused: nothing of it was written
    std::unique_ptr<EnrolmentChange> m_enrolment;
};
