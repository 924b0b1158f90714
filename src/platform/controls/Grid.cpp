/*
 * Keeps each cell's text, look, picture and value in its table item, so the grid has no state of
 * its own beside the items. Setters go through cell(), which makes a missing item; getters call
 * item() and answer an empty cell with a default, creating nothing. Pictures and values lie under
 * two private roles. A stored picture reaches the screen through the delegate set in the
 * constructor, which reads its role at each paint.
 */
#include "platform/controls/Grid.h"

#include "platform/controls/TextDelegate.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace ctl {

namespace {

constexpr int GridPictureRole = Qt::UserRole + 40;
constexpr int ValueRole = Qt::UserRole + 41;

// The cell as usual, then its picture centred at the top, clear of a text at the foot.
class PictureDelegate : public TextDelegate {
public:
    using TextDelegate::TextDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base goes first: the background it fills would otherwise cover the picture.
        TextDelegate::paint(painter, option, index);
        const QVariant picture = index.data(GridPictureRole);
        if (!picture.isValid())
            return;
        const QIcon icon = picture.value<QIcon>();
        const QSize size(16, 16);
        // In a cell 40 wide at 0,0 the centre is x 19, so the picture covers x 11 to 26 and y 2 to
        // 17.
        const QRect target(QPoint(option.rect.center().x() - size.width() / 2, option.rect.top() + 2), size);
        icon.paint(painter, target);
    }
};

} // namespace

Grid::Grid(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent)
{
    // The view does not own its delegate; the grid as parent frees it.
    setItemDelegate(new PictureDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        // Row and column are -1 when no cell is current any more.
        if (row >= 0 && column >= 0)
            emit enterCell(row, column);
    });
}

QTableWidgetItem* Grid::cell(int row, int column)
{
    QTableWidgetItem* it = item(row, column);
    if (!it) {
        it = new QTableWidgetItem;
        // The table owns the item from here on.
        setItem(row, column, it);
    }
    return it;
}

QString Grid::cellText(int row, int column) const
{
    const QTableWidgetItem* it = item(row, column);
    return it ? it->text() : QString();
}

void Grid::setCellText(int row, int column, const QString& text, Qt::Alignment alignment)
{
    QTableWidgetItem* it = cell(row, column);
    it->setText(text);
    it->setTextAlignment(alignment);
}

bool Grid::cellBold(int row, int column) const
{
    const QTableWidgetItem* it = item(row, column);
    return it && it->font().bold();
}

void Grid::setCellBold(int row, int column, bool bold)
{
    QTableWidgetItem* it = cell(row, column);
    // Changed on a copy of the item's font, so its family and size stay.
    QFont f = it->font();
    f.setBold(bold);
    it->setFont(f);
}

QColor Grid::cellBackColour(int row, int column) const
{
    const QTableWidgetItem* it = item(row, column);
    return it ? it->background().color() : QColor();
}

void Grid::setCellBackColour(int row, int column, const QColor& colour)
{
    cell(row, column)->setBackground(colour);
}

bool Grid::hasCellPicture(int row, int column) const
{
    const QTableWidgetItem* it = item(row, column);
    return it && it->data(GridPictureRole).isValid();
}

void Grid::setCellPicture(int row, int column, const QIcon& picture)
{
    QTableWidgetItem* it = cell(row, column);
    if (picture.isNull()) {
        // Clearing a picture that was never set would still report the item as changed.
        if (it->data(GridPictureRole).isValid())
            it->setData(GridPictureRole, QVariant());
    } else {
        it->setData(GridPictureRole, QVariant::fromValue(picture));
    }
}

QVariant Grid::cellValue(int row, int column) const
{
    const QTableWidgetItem* it = item(row, column);
    return it ? it->data(ValueRole) : QVariant();
}

void Grid::setCellValue(int row, int column, const QVariant& value)
{
    cell(row, column)->setData(ValueRole, value);
}

} // namespace ctl
