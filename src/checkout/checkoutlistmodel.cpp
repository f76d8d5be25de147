/*
 * Presents the rows of a CheckoutQuery as a read-only table, read a page at a time with a resume
 * key instead of an offset: each read continues after the sort value and ID of the last row
 * already held. setQuery resets the model and reads the first page, and canFetchMore and fetchMore
 * let an attached view pull later pages, which are appended with row-insert notifications. m_rows
 * holds one QVariantList of kCheckoutFieldCount stored values per row, and data(), value() and the
 * next page's key all read from it. A failed first read leaves the model empty, while a failed
 * later read keeps the rows read so far, stops further fetching and emits readFailed.
 */
#include "checkout/checkoutlistmodel.h"

#include "db/accessdatabase.h"
#include "db/parameter.h"
#include "util/dates.h"

namespace zelkora {

namespace {

// The headings when no read has named the fields yet.
QStringList defaultHeadings() {
    // The constructor takes these as m_headings, and headerData looks them up by section, so a
    // section past the list gets an empty QVariant from QStringList::value.
    return {QStringLiteral("ID"),       QStringLiteral("Badge Name"), QStringLiteral("Name"),
            QStringLiteral("Check In"), QStringLiteral("Info1"),      QStringLiteral("Info2")};
}

} // namespace

CheckoutListModel::CheckoutListModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_headings(defaultHeadings()) {}

// Appends the next page to `rows` and reports in `more` whether rows lie beyond it. With an empty
// model `after` stays unset and the first page is read. Example: with kPageRows at 200, up to 201
// rows are asked for; if 201 arrive, `more` is true and the 201st is dropped, so the next call
// starts after the 200th and reads it again.
StationError CheckoutListModel::readPage(QList<QVariantList>* rows, bool* more) const {
    std::optional<CheckoutKey> after;
    if (!m_rows.isEmpty()) {
        const QVariantList& last = m_rows.constLast();
        // The resume point pairs the last held row's value in the query's current sort field with
        // that row's ID; both go to pageSql and pageValues.
        after = CheckoutKey{last.value(m_query.sort().field), last.value(kCheckoutId)};
    }
    // One row beyond the page tells whether there is more, without a count of the whole list.
    const int wanted = kPageRows + 1;
    const StationError error =
        db::RunSQLForEach(m_query.pageSql(after, wanted), m_query.pageValues(after, wanted), wanted,
                          [rows](const db::RecordSet& slice) {
                              // Copies each fetched row's first kCheckoutFieldCount values, so
                              // every stored row has exactly the model's column count.
                              for (int r = 0; r < slice.rowCount(); ++r) {
                                  QVariantList row;
                                  for (int f = 0; f < kCheckoutFieldCount; ++f)
                                      row << slice.value(r, f);
                                  rows->append(row);
                              }
                              return true;
                          });
    *more = rows->size() > kPageRows;
    if (*more)
        rows->removeLast();
    return error;
}

// Everything happens between beginResetModel and endResetModel, so views never see the old rows
// with the new query. On error m_rows stays cleared and m_more stays false, which also makes
// canFetchMore false.
StationError CheckoutListModel::setQuery(const CheckoutQuery& query) {
    beginResetModel();
    m_query = query;
    m_rows.clear();
    m_more = false;
    QList<QVariantList> rows;
    bool more = false;
    StationError error = readPage(&rows, &more);
    if (!error.isError()) {
        m_rows = std::move(rows);
        m_more = more;
    }
    endResetModel();
    return error;
}

int CheckoutListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CheckoutListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kCheckoutFieldCount;
}

// Used by callers that need the raw stored values rather than the display text. A negative or too
// large row gives null, and so does a field beyond the row's length, through QVariantList::value.
QVariant CheckoutListModel::value(int row, CheckoutField field) const {
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).value(field);
}

// Cells can only be read, never edited. Unknown roles and out-of-range indexes give an invalid
// QVariant.
QVariant CheckoutListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= kCheckoutFieldCount)
        return {};
    const QVariant stored = m_rows.at(index.row()).value(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // The check-in column is shown through generalDate when DateFromStored can parse it;
        // otherwise the stored text is shown unchanged.
        if (index.column() == kCheckoutCheckIn) {
            const QDateTime when = db::DateFromStored(stored);
            return when.isValid() ? generalDate(when) : stored.toString();
        }
        return stored.isNull() ? QString() : stored.toString();
    case Qt::TextAlignmentRole:
        // The ID column is right-aligned and every other column left-aligned, with vertical
        // centring in both cases.
        if (index.column() == kCheckoutId)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

// Roles other than display go to the base class. Vertical sections are numbered from 1, so section
// 0 shows 1.
QVariant CheckoutListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return m_headings.value(section);
    return section + 1; // the grid's fixed first column counts the visits from 1
}

bool CheckoutListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_more;
}

// Reads one more page and appends whatever arrived, even if the read then failed. Example: with
// 200 rows held and 150 new ones, rows 200 to 349 are inserted. An error clears m_more, so the
// view stops asking, and it is reported only after the insert.
void CheckoutListModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !m_more)
        return;
    QList<QVariantList> rows;
    bool more = false;
    const StationError error = readPage(&rows, &more);
    m_more = !error.isError() && more;
    if (!rows.isEmpty()) {
        const int first = static_cast<int>(m_rows.size());
        beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
        m_rows.append(rows);
        endInsertRows();
    }
    if (error.isError())
        Q_EMIT readFailed(error);
}

} // namespace zelkora
