#pragma once

#include "checkin/checkincommit.h"
#include "checkin/checkinservices.h"
#include "checkin/entryform.h"
#include "checkin/entrylayout.h"
#include "checkin/entryprefill.h"
#include "checkin/labeldatasettings.h"

#include <QDialog>
#include <QImage>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace zelkora {

class HostAnswer;

namespace controls {
class AutoSizeTextbox;
}

// The label data entry window "frmLabelData": one visit of one label type is entered here and
// committed by Check In or Check Out; Cancel (or Escape) closes it without effect. Its rules,
// layout and commit live in window-free classes; the window wires them to its controls, which
// carry the system's control names as object names.
class LabelDataWindow final : public QDialog {
    Q_OBJECT
public:
    // A window over `owner` with its own camera and scanner from `services`.
    LabelDataWindow(QWidget* owner, const CheckInServices& services);
    ~LabelDataWindow() override;

    // Configures the window for label type `labelIndex` (0..6) from freshly loaded settings;
    // must be called once before the window is shown. A settings failure is returned.
    StationError InitLabelData(int labelIndex);

    // Fills the window for an expected visitor; after InitLabelData, before the window is shown.
    // With `prefill.commitAtOnce` and nothing more to capture, Check In runs once it is shown.
    void applyPrefill(const EntryPrefill& prefill);

    // The window's state, for the home screen's tests and for support.
    bool scannerReady() const { return m_scannerReady; }
    bool pictureTaken() const { return m_gate && m_gate->pictureTaken(); }
    bool idScanned() const { return m_gate && m_gate->idScanned(); }
    const LabelDataLayout& layoutResult() const { return m_layout; }
    const CheckInCommit* checkInCommit() const { return m_commit.get(); }
    // The type-ahead of the label type's host question; null when it has none.
    HostAnswer* hostAnswer() const { return m_hostAnswer; }
    // What the window says of the label type's printer before Check In; empty while it is well
    // or not known yet.
    QString printerNotice() const;

    // Every way the window closes ends here: the camera stops, the scanner closes.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void setUpTabOrder();
    void load();
    void applyLayout();
    void askPrinterHealth();
    void showPrinterNotice(const QString& notice);
    void fillControls(const EntryFormPlan& plan);
    void fillQuestion(int index, const QuestionPlan& plan);
    void place(QWidget* widget, const TwipsRect& rect) const;

    void noNameClicked(bool ticked);
    void takePictureClicked();
    // The camera runs and has not delivered a frame since it started.
    bool waitingForFrame() const;
    // Take Picture is offered once there is a live frame to take, Restart Video always.
    void updateTakePicture();
    void webCamSettingsClicked();
    void scanIdClicked();
    void frameArrived(const QImage& frame);
    // Sizes the photo area to video of `videoSize`: 320 x 240 pixels at most.
    void fitPhotoArea(QSize videoSize);
    // GetError: a scanner failure as its message, when it is one to show.
    static void reportScannerError(const StationError& error);
    void idImageArrived(const QImage& image);
    void commitClicked(bool checkOut);
    void applyGate();
    void lockEntry(bool checkOut);
    void showPicture(QLabel* target, const QImage& image);
    void shutDownDevices();

    EntryValues entryValues() const;
    // Makes the host question's box the directory's type-ahead, when the label type has one.
    StationError attachHostAnswer();

    CheckInServices m_services;
    std::unique_ptr<capture::FrameSource> m_camera;
    std::unique_ptr<capture::IdScanner> m_scanner; // the window's scanner component "TwainPRO"

    LabelDataSettings m_settings;
    std::optional<CheckInButtonGate> m_gate;
    std::unique_ptr<CheckInCommit> m_commit;
    LabelDataLayout m_layout;
    std::array<AnswerControl, 2> m_answerControls{AnswerControl::Hidden, AnswerControl::Hidden};
    HostAnswer* m_hostAnswer = nullptr; // owned by its answer box
    bool m_scannerReady = false;
    bool m_locked = false;
    bool m_closed = false;
    QImage m_photo;  // the frozen web-cam picture
    QImage m_idCard; // the last scanned ID card

    QGroupBox* frmRequiredInformation;
    QLabel* lblPrinterNotice;
    QLabel* lblName;
    QComboBox* cmbName;
    QCheckBox* chkNoName;
    QLabel* lblQty;
    QLineEdit* txtQty;
    QLabel* lblBadgeName;
    controls::AutoSizeTextbox* txtBadgeName;
    QLabel* lblMessageBoard;
    QLabel* txtMessageBoard;
    QLabel* lblWebCam;
    QLabel* picWebCam2;
    QPushButton* cmdTakePicture;
    QToolButton* pctWebCamSettings;
    QGroupBox* frmOptionalData;
    QLabel* lblField1;
    QLabel* lblField2;
    QComboBox* cmbField1Answer;
    QComboBox* cmbField2Answer;
    QLineEdit* txtInfo1Answer;
    QLineEdit* txtInfo2Answer;
    QPushButton* cmdScanID;
    QCheckBox* chkAdvSettings;
    QLabel* picIDCard;
    QFrame* fraButtonControls;
    QPushButton* cmdCheckIn;
    QPushButton* cmdCheckOut;
    QPushButton* cmdCancel;
};

// The home screen's label-type button: creates the entry window for label type `labelIndex`
// over `owner`, configures it and shows it modally until it closes. A window whose settings
// cannot be read is not shown; the error is returned for the caller to report. The first form
// uses the program's services (checkInServices()).
StationError OpenLabelData(int labelIndex, QWidget* owner);
StationError OpenLabelData(int labelIndex, QWidget* owner, const CheckInServices& services);
// As OpenLabelData, filled for an expected visitor.
StationError OpenLabelData(int labelIndex, QWidget* owner, const CheckInServices& services,
                           const EntryPrefill& prefill);

} // namespace zelkora
