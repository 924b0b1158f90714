#pragma once
// A grid of text cells with what the month calendar sets on each: alignment, weight, back
// colour, a picture centred in the cell and a value of the screen's own. Column headers stand
// above the cells as the grid's fixed row.
#include <QIcon>
#include <QTableWidget>

namespace ctl {

class Grid : public QTableWidget {
    Q_OBJECT
public:
    Grid(int rows, int columns, QWidget* parent = nullptr);

    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString& text, Qt::Alignment alignment = Qt::AlignLeft);
    bool cellBold(int row, int column) const;
    void setCellBold(int row, int column, bool bold);
    QColor cellBackColour(int row, int column) const;
    void setCellBackColour(int row, int column, const QColor& colour);
    // The picture is drawn centred, under the text; a null icon removes it.
    bool hasCellPicture(int row, int column) const;
    void setCellPicture(int row, int column, const QIcon& picture);
    QVariant cellValue(int row, int column) const;
    void setCellValue(int row, int column, const QVariant& value);

signals:
    // The current cell changed, by the mouse, the keyboard or the screen's own code.
    void enterCell(int row, int column);

private:
    QTableWidgetItem* cell(int row, int column);
};

} // namespace ctl
