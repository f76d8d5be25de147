/*
 * Keeps a desk window in step with one roll call stored in the database, and serves the phone page
 * through RollCallServerHost while the window lives. Every second a timer runs refresh(), which
 * checks a cheap version number and reloads the roll call only when it changed; display() then
 * rebuilds the counts, the drill box and the people table. The roll call ends in one of three
 * ways: through End Roll Call after the allowEnd gate, by itself once everyone is accounted for,
 * or at another desk. All three go through finish(), which stops the timer and the server and
 * saves the report only when this desk ended it. ShowRollCallWindow reuses a window that is
 * already open for the same roll call.
 */
#include "app/gui/rollcallwindow.h"

#include "app/gui/passwordwindow.h"
#include "checkin/label/qrcode.h"
#include "foundation/log.h"
#include "foundation/message.h"
#include "reports/evacuation/rollcallreport.h"
#include "util/dates.h"
#include "windowkit/windowparts.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zelkora {

namespace {

// Returns a null pixmap when the text cannot be encoded, which leaves the QR label empty.
QPixmap qrPicture(const QString& text, int side) {
    label::QrCode code;
    if (label::EncodeQrCode(text, &code).isError())
        return {};
    // The code is painted on a white square so that its light modules have a background.
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    label::PaintQrCode(code, QRectF(0, 0, side, side), painter);
    // Painting must end before the image is converted, or the pixmap could miss part of it.
    painter.end();
    return QPixmap::fromImage(image);
}

} // namespace

RollCallWindow::RollCallWindow(const RollCall& rollCall, Options options, QWidget* parent)
    : QDialog(parent)
    , m_rollCall(rollCall)
    , m_options(std::move(options)) {
    setObjectName(QStringLiteral("frmRollCall"));
    setWindowTitle(QStringLiteral("Roll Call"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Without a gate from the caller, End Roll Call asks for the administrator password over this
    // window.
    if (!m_options.allowEnd)
        m_options.allowEnd = [](QWidget* owner) { return CheckAdminPassword(owner); };

    auto* layout = new QVBoxLayout(this);
    // A kiosk shows no title bar: what the window is for stands in it.
    layout->addWidget(MakeInstruction(
        this,
        QStringLiteral("Roll Call: everyone on site is listed until accounted for. A phone "
                       "scanning the code marks people; here, double-tap a name. Close leaves "
                       "the roll call running for the other desks and phones.")));
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("lblCounts"));
    QFont big = m_counts->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    m_counts->setFont(big);
    m_linkLabel = new QLabel(this);
    m_linkLabel->setObjectName(QStringLiteral("lblLink"));
    m_linkLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setWordWrap(true);
    m_drill = new QCheckBox(QStringLiteral("Drill (practice run)"), this);
    m_drill->setObjectName(QStringLiteral("chkDrill"));
    left->addWidget(m_counts);
    left->addWidget(m_linkLabel);
    left->addWidget(m_status);
    left->addWidget(m_drill);
    left->addStretch();
    m_qr = new QLabel(this);
    m_qr->setObjectName(QStringLiteral("imgQr"));
    top->addLayout(left, 1);
    top->addWidget(m_qr);
    layout->addLayout(top);

    m_people = new QTableWidget(0, 3, this);
    m_people->setObjectName(QStringLiteral("tblPeople"));
    m_people->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Group"), QStringLiteral("Accounted for")});
    m_people->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_people->verticalHeader()->hide();
    m_people->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_people->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(m_people, 1);

    m_end = MakeTouchButton(this, "cmdEnd", QStringLiteral("End Roll Call"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_end);
    // Without a window manager this is the only way back to the home screen.
    QPushButton* close = MakeTouchButton(this, "cmdClose", QStringLiteral("Close"));
    buttons->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(buttons);
    ResizeWithinScreen(this, QSize(900, 700));

    connect(m_end, &QPushButton::clicked, this, &RollCallWindow::endRollCall);
    connect(m_drill, &QCheckBox::toggled, this, [this](bool drill) {
        // The box is also set from the database in display(); a toggle that already matches the
        // stored flag stores nothing.
        if (drill == m_rollCall.drill)
            return;
        if (const StationError e = SetRollCallDrill(m_rollCall.id, drill); e.isError())
            m_status->setText(QStringLiteral("The drill flag was not stored: ") + e.description);
        // The window redraws from the database and does not rely on the box's own state.
        refresh();
    });
    // A marshal at the desk marks with a double-click, as a phone does with a tap.
    connect(m_people, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        // The visit id is held in column 0 under Qt::UserRole, put there by display().
        const QTableWidgetItem* item = m_people->item(row, 0);
        if (!item)
            return;
        MarkOutcome outcome = MarkOutcome::Ended;
        if (const StationError e =
                MarkAccounted(m_rollCall.token, item->data(Qt::UserRole).toLongLong(),
                              m_options.desk, {}, &outcome);
            e.isError())
            m_status->setText(QStringLiteral("The mark was not stored: ") + e.description);
        refresh();
    });

    const RollCallServerOptions& serve = m_options.server.options;
    // The window still opens when the server fails to start, so the desk can keep marking by
    // double-click.
    if (const StationError e = m_server.start(serve); e.isError()) {
        m_status->setText(QStringLiteral("Phones cannot reach this desk: ") + e.description);
        WriteLog(QStringLiteral("Roll call page not served: ") + e.description);
    }
    // The link is built even without a running server; the third argument depends only on whether
    // a certificate file is configured.
    m_link = RollCallLink(m_options.server.linkHost, serve.port, !serve.certificateFile.isEmpty(),
                          m_rollCall.token);
    m_linkLabel->setText(QStringLiteral("Phones: ") + m_link);
    m_qr->setPixmap(qrPicture(m_link, 220));

    // Draws the starting state at once instead of waiting for the first timer tick.
    display(m_rollCall);
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &RollCallWindow::refresh);
    m_timer->start();
}

RollCallWindow::~RollCallWindow() = default;

void RollCallWindow::refresh() {
    // Once finished, the timer is stopped, but refresh() is public and may still be called, so it
    // returns here.
    if (m_finished)
        return;
    qint64 version = 0;
    bool running = false;
    bool found = false;
    if (const StationError e = RollCallVersion(m_rollCall.token, &version, &running, &found);
        e.isError()) {
        m_status->setText(QStringLiteral("The database cannot be read: ") + e.description);
        return;
    }
    // Nothing to redraw while the roll call still exists, is running and carries the version last
    // displayed.
    if (found && running && version == m_rollCall.version)
        return;
    RollCall now;
    if (const StationError e = LoadRollCall(m_rollCall.id, &now); e.isError()) {
        m_status->setText(QStringLiteral("The database cannot be read: ") + e.description);
        return;
    }
    display(now);
    // A roll call that is no longer running was ended elsewhere, so this desk saves no report.
    if (!now.running()) {
        finish(false);
        return;
    }
    // Everyone accounted for: nothing is left to wait for, and no password is needed.
    if (now.accountedCount() == now.people.size()) {
        bool ended = false;
        // The ended flag is false when another desk ended it first, and finish() then treats the
        // end as made elsewhere.
        if (const StationError e = EndRollCall(now.id, m_options.desk, &ended); e.isError()) {
            m_status->setText(QStringLiteral("The roll call could not end: ") + e.description);
            return;
        }
        finish(ended);
    }
}

void RollCallWindow::display(const RollCall& rollCall) {
    // Storing the whole roll call, version included, is what refresh() compares against on the
    // next tick.
    m_rollCall = rollCall;
    const qint64 total = rollCall.people.size();
    const qint64 accounted = rollCall.accountedCount();
    // Example: with 10 people of whom 7 are accounted for, this reads "Missing 3 — accounted for 7
    // of 10".
    m_counts->setText(QStringLiteral("Missing %1 — accounted for %2 of %3")
                          .arg(total - accounted)
                          .arg(accounted)
                          .arg(total));
    {
        // Without the blocker, setting the box here would fire toggled and call SetRollCallDrill.
        const QSignalBlocker quiet(m_drill);
        m_drill->setChecked(rollCall.drill);
    }
    // Missing on top, in the list's order; then the accounted for.
    QList<const RollCallPerson*> order;
    // Two passes keep the list's own order within each group. The pointers point into `rollCall`
    // and are used only before display() returns.
    for (const RollCallPerson& p : rollCall.people)
        if (!p.accounted())
            order.append(&p);
    for (const RollCallPerson& p : rollCall.people)
        if (p.accounted())
            order.append(&p);
    // setItem replaces the old items, so the table is rebuilt in full on every display.
    m_people->setRowCount(static_cast<int>(order.size()));
    for (int row = 0; row < order.size(); ++row) {
        const RollCallPerson& p = *order.at(row);
        auto* name = new QTableWidgetItem(p.name);
        name->setData(Qt::UserRole, p.visitId);
        QString group = EvacuationTypeTitle(m_options.titles, p.typeId);
        if (p.section == RollCallSection::AutoClosed)
            group = AutoClosedTitle() + QStringLiteral(": ") + group;
        auto* mark = new QTableWidgetItem(p.accounted() ? p.markedBy + QStringLiteral(", ") +
                                                              generalDate(p.markedAt)
                                                        : QStringLiteral("MISSING"));
        if (!p.accounted()) {
            QFont bold = mark->font();
            bold.setBold(true);
            mark->setFont(bold);
            mark->setForeground(QColor(0xb0, 0, 0));
        }
        m_people->setItem(row, 0, name);
        m_people->setItem(row, 1, new QTableWidgetItem(group));
        m_people->setItem(row, 2, mark);
    }
}

void RollCallWindow::endRollCall() {
    // A refused gate returns with nothing changed, and the roll call keeps running.
    if (m_finished || !m_options.allowEnd(this))
        return;
    bool ended = false;
    if (const StationError e = EndRollCall(m_rollCall.id, m_options.desk, &ended); e.isError()) {
        ShowMessage(QStringLiteral("The roll call could not end.\n\n") + e.description,
                    MsgOk | MsgCritical, {}, true);
        return;
    }
    // When ended is false the roll call was already over, and it is reported as ended at another
    // desk.
    finish(ended);
}

void RollCallWindow::finish(bool endedHere) {
    // Set first, so a later refresh() or End click does nothing.
    m_finished = true;
    m_timer->stop();
    m_server.stop();
    m_end->setEnabled(false);
    m_drill->setEnabled(false);
    if (!endedHere) {
        m_status->setText(QStringLiteral("The roll call was ended at %1.").arg(m_rollCall.endedBy));
        // An empty path tells listeners that this desk saved no report.
        Q_EMIT ended({});
        return;
    }
    // The desk that ended it keeps the record.
    if (const StationError e = SaveRollCallReport(m_rollCall.id, m_options.stationName,
                                                  m_options.titles, &m_reportPath);
        e.isError()) {
        m_status->setText(QStringLiteral("The roll call ended; its report was not saved: ") +
                          e.description);
        WriteLog(QStringLiteral("Roll call report not saved: ") + e.description);
    } else {
        m_status->setText(QStringLiteral("The roll call ended. Its report is saved as %1.")
                              .arg(QDir::toNativeSeparators(m_reportPath)));
    }
    Q_EMIT ended(m_reportPath);
}

RollCallWindow* ShowRollCallWindow(const RollCall& rollCall, QWidget* owner) {
    QWidget* top = owner;
    // Climbs to the top-level ancestor, so the roll call window does not close with a short-lived
    // entry window.
    while (top && top->parentWidget())
        top = top->parentWidget();
    if (top) {
        // findChild searches every descendant by object name. A window open for a different roll
        // call is left alone, and a new window is opened.
        if (auto* open = top->findChild<RollCallWindow*>(QStringLiteral("frmRollCall"));
            open && open->rollCall().id == rollCall.id) {
            open->raise();
            open->activateWindow();
            return open;
        }
    }
    EvacuationSettings settings;
    RollCallWindow::Options options;
    // When the load fails, the station name and titles stay empty, but the window still opens.
    if (!LoadEvacuationSettings(&settings).isError()) {
        options.stationName = settings.stationName;
        options.titles = settings.titles;
    }
    // The host name identifies this desk in the marks and the end it records.
    options.desk = QSysInfo::machineHostName();
    if (const StationError e = LoadRollCallServerSettings(options.titles, &options.server);
        e.isError())
        WriteLog(QStringLiteral("Roll call settings: ") + e.description);
    auto* window = new RollCallWindow(rollCall, std::move(options), top);
    // The window is parented but gets its own top-level window. It is shown without a modal loop,
    // so the caller goes on at once.
    window->setWindowFlag(Qt::Window);
    window->QDialog::show();
    return window;
}

} // namespace zelkora
