#pragma once
// What the award loading needs of the award editor (frmAward): each control by its name.
#include "platform/controls/Controls.h"

#include <QLineEdit>

class AwardEditorView {
public:
    virtual ~AwardEditorView() = default;
    virtual QLineEdit& AwardName() = 0;
    virtual QLineEdit& RefName() = 0;
    virtual QLineEdit& Notes() = 0;
    // The certificate document's name; its tag holds the document's ReportRef, read back on save.
    virtual QLineEdit& Filename() = 0;
    virtual qint32 FilenameTag() const = 0;
    virtual void setFilenameTag(qint32 reportRef) = 0;
    // Award bodies, item data OrganRef; filled by the editor before the loading.
    virtual ctl::ComboBox& ExamBoardList() = 0;
    // Called once the award is shown: what a save compares with to write only what changed.
    virtual void fieldsShown() {}
};
