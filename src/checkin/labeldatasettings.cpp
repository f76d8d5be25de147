/*
 * Reads the settings of one label type into a LabelDataSettings. LoadLabelDataSettings checks the
 * 0-based index, loads the settings store, then calls ReadLabelDataSettings. Per-label keys use
 * the 1-based label number.
 */
#include "checkin/labeldatasettings.h"

#include "settings/settingsstore.h"
#include "util/errorcodes.h"

namespace zelkora {

namespace {

// `first` selects the LabelInfo1 getters, otherwise the LabelInfo2 ones, for the same label
// number.
QuestionSettings readQuestion(const cVRAXSettings& s, int number, bool first) {
    QuestionSettings q;
    q.Title = first ? s.LabelInfo1Title(number) : s.LabelInfo2Title(number);
    q.Answers = first ? s.LabelInfo1Answers(number) : s.LabelInfo2Answers(number);
    q.Required = first ? s.LabelInfo1Required(number) : s.LabelInfo2Required(number);
    q.Printed = first ? s.LabelInfo1Printed(number) : s.LabelInfo2Printed(number);
    q.Displayed = first ? s.LabelInfo1Displayed(number) : s.LabelInfo2Displayed(number);
    q.DisplayAtCheckout =
        first ? s.LabelInfo1DisplayAtCheckout(number) : s.LabelInfo2DisplayAtCheckout(number);
    return q;
}

} // namespace

LabelDataSettings ReadLabelDataSettings(const cVRAXSettings& s, int labelIndex) {
    LabelDataSettings d;
    d.labelIndex = labelIndex;
    // Settings keys are numbered from 1: index 0 reads "Label1..." keys, such as
    // "Label1HostQuestion".
    d.labelNumber = static_cast<qint16>(labelIndex + 1);
    const int n = d.labelNumber;

    d.ForceCase = s.ForceCase();
    d.DefaultScanner = s.DefaultScanner();
    d.CompanyName = s.CompanyName();

    d.Title = s.LabelTitle(n);
    d.AllowTitleChange = s.LabelAllowTitleChange(n);
    d.AllowNoName = s.LabelAllowNoName(n);
    d.questions[0] = readQuestion(s, n, true);
    d.questions[1] = readQuestion(s, n, false);
    d.MessageBoard = s.LabelMessageBoard(n);
    d.IncludeCheckinAndCheckout = s.LabelIncludeCheckinAndCheckout(n);
    d.PrintBarcode = s.LabelPrintBarcode(n);
    // Exact comparisons with the texts the Default Settings dialog offers.
    d.PrintLabel = s.LabelPrintingOption(n) == QLatin1String("Print Label");
    d.IncludeGraphic = s.LabelGraphicOption(n) == QLatin1String("Include Graphic");
    // Both flags come from one option and are compared with different texts, so at most one of
    // them is set.
    d.UseWebcamImage = s.LabelGraphicOption(n) == QLatin1String("Use Webcam Image");
    d.PreloadList = s.LabelPreloadList(n);
    d.NameLabelPrefix = s.LabelNameLabelPrefix(n);
    d.Printer = s.LabelPrinter(n);
    d.FallbackPrinter = s.LabelFallbackPrinter(n);
    d.PrinterPaperRoll = s.LabelPrinterPaperRoll(n);
    d.WebCamMode = s.LabelWebCamMode(n);
    d.ScannerMode = s.LabelScannerMode(n);
    d.PrinterPaperSize = s.LabelPrinterPaperSize(n);
    const int host = GetSetting(HostQuestionKey(n), QStringLiteral("0")).toInt();
    // A stored 1 or 2 becomes question index 0 or 1. A missing value (default "0"), a non-number
    // (toInt gives 0) or any other number gives -1.
    d.hostQuestion = host == 1 || host == 2 ? host - 1 : -1;
    // Free text is on unless the stored value is exactly "0"; a missing key reads as "1".
    d.hostFreeText = GetSetting(HostFreeTextKey(n), QStringLiteral("1")) != QLatin1String("0");
    return d;
}

QString HostQuestionKey(int labelNumber) {
    return QStringLiteral("Label%1HostQuestion").arg(labelNumber);
}

QString HostFreeTextKey(int labelNumber) {
    return QStringLiteral("Label%1HostFreeText").arg(labelNumber);
}

StationError LoadLabelDataSettings(int labelIndex, LabelDataSettings* result) {
    // The index is checked before anything is loaded; on failure `result` is left unchanged.
    if (labelIndex < 0 || labelIndex >= cVRAXSettings::kLabelTypeCount)
        return {kErrSubscriptOutOfRange, QStringLiteral("Subscript out of range"),
                QStringLiteral("InitLabelData")};
    cVRAXSettings settings;
    // A load error is returned as it is, and `result` is left unwritten.
    if (StationError e = settings.LoadValues(); e.isError())
        return e;
    *result = ReadLabelDataSettings(settings, labelIndex);
    return {};
}

} // namespace zelkora
