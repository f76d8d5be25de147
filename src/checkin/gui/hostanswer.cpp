#include "checkin/gui/hostanswer.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QStandardItemModel>

namespace zelkora {

namespace {

constexpr int kNameRole = Qt::UserRole + 1;
constexpr int kIdRole = Qt::UserRole + 2;

} // namespace

HostAnswer::HostAnswer(QLineEdit* box, const QList<db::Host>& hosts)
    : QObject(box)
    , m_box(box)
    , m_matcher(hosts)
    , m_model(new QStandardItemModel(this))
    , m_completer(new QCompleter(m_model, this)) {
    // The matcher filters; the completer only shows what it found.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setCompletionRole(kNameRole);
    m_completer->setMaxVisibleItems(8);
    m_box->setCompleter(m_completer);
    connect(m_box, &QLineEdit::textEdited, this, &HostAnswer::typed);
    connect(m_completer, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            [this](const QModelIndex& index) {
                pickNamed(index.data(kIdRole).toInt(), index.data(kNameRole).toString());
            });
}

qint32 HostAnswer::hostId() const {
    return m_box->text() == m_pickedName ? m_hostId : 0;
}

void HostAnswer::pick(const db::Host& host) {
    pickNamed(host.id, host.displayName());
}

void HostAnswer::pickNamed(qint32 id, const QString& name) {
    m_hostId = id;
    // The name alone, whichever way the pick was made (click, Enter, Tab); as the box keeps it,
    // cut to the answer's column when longer, so that the pick still holds.
    m_box->setText(name);
    m_pickedName = m_box->text();
}

void HostAnswer::typed(const QString& text) {
    m_model->clear();
    if (text.trimmed().isEmpty())
        return;
    for (const db::Host& host : m_matcher.match(text)) {
        auto* item = new QStandardItem(host.department.isEmpty()
                                           ? host.displayName()
                                           : host.displayName() + QStringLiteral(" (") +
                                                 host.department + QLatin1Char(')'));
        item->setData(host.displayName(), kNameRole);
        item->setData(host.id, kIdRole);
        item->setEditable(false);
        m_model->appendRow(item);
    }
    if (m_model->rowCount() > 0)
        m_completer->complete();
    else
        m_completer->popup()->hide();
}

} // namespace zelkora
