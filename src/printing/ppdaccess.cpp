// The only file that calls the PPD functions of libcups: they are marked deprecated, yet they
// are still the way to read a queue's paper names and roll choices in CUPS 2.4. This file is
// compiled with deprecation warnings that do not fail the build.
#include "printing/ppdaccess.h"

#include "printing/cupshandles.h"
#include "printing/ippdevice.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <cups/cups.h>
#include <cups/ppd.h>
#include <memory>

namespace zelkora::printing {

namespace {

QString text(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}

struct PpdCloser {
    void operator()(ppd_file_t* ppd) const { ppdClose(ppd); }
};

// "300dpi", "300x300dpi", "203x203dpi" → the first number.
int dotsPerInch(const QString& value) {
    static const QRegularExpression number(QStringLiteral("^\\s*(\\d+)"));
    const auto match = number.match(value);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace

PpdFacts ReadQueuePpd(const QString& queue) {
    PpdFacts facts;
    const QString name = queue.section(QLatin1Char('/'), 0, 0);
    if (name.isEmpty())
        return facts;

    const QByteArray queueName = name.toUtf8();
    const char* fetched = cupsGetPPD2(CUPS_HTTP_DEFAULT, queueName.constData());
    if (!fetched)
        return facts;
    // cupsGetPPD2 hands back a temporary copy the caller removes.
    const QString path = QString::fromLocal8Bit(fetched);
    const std::unique_ptr<ppd_file_t, PpdCloser> ppd(ppdOpenFile(fetched));
    QFile::remove(path);
    if (!ppd)
        return facts;

    facts.found = true;
    facts.modelName = text(ppd->modelname);

    if (ppd_option_t* slots = ppdFindOption(ppd.get(), "InputSlot")) {
        for (int i = 0; i < slots->num_choices; ++i)
            facts.inputSlots.append(text(slots->choices[i].choice));
    }
    if (ppd_option_t* sizes = ppdFindOption(ppd.get(), "PageSize")) {
        facts.defaultPageSize = text(sizes->defchoice);
        for (int i = 0; i < sizes->num_choices; ++i) {
            const ppd_choice_t& choice = sizes->choices[i];
            PpdPaper paper;
            paper.keyword = text(choice.choice);
            paper.text = text(choice.text);
            if (const ppd_size_t* size = ppdPageSize(ppd.get(), choice.choice)) {
                paper.points = QSizeF(size->width, size->length);
                // The PPD counts from the bottom-left corner.
                paper.imageable = QRectF(size->left, size->length - size->top,
                                         size->right - size->left, size->top - size->bottom);
            }
            facts.papers.append(paper);
        }
    }
    if (const ppd_attr_t* resolution = ppdFindAttr(ppd.get(), "DefaultResolution", nullptr))
        facts.resolution = dotsPerInch(text(resolution->value));
    return facts;
}

namespace {

// What a queue without a PPD (an IPP Everywhere printer) reports of its media, in hundredths of
// millimetres. A queue without a driver that passes jobs on to an IPP printer knows no media of
// its own: the printer itself is asked, over one connection for all questions.
class IppMedia {
public:
    explicit IppMedia(const QString& queue)
        : m_name(queue.section(QLatin1Char('/'), 0, 0).toUtf8())
        , m_queue(1, cupsGetNamedDest(CUPS_HTTP_DEFAULT, m_name.constData(), nullptr))
        , m_uri(m_queue ? QueueDeviceUri(m_name) : QByteArray())
        , m_printer(1, IsIppDevice(m_uri)
                           ? cupsGetDestWithURI(m_name.constData(), m_uri.constData())
                           : nullptr)
        // Short: Default Settings and Check In wait for it.
        , m_http(m_printer ? ConnectIppDevice(m_uri, 3000) : HttpHandle()) {
        if (!m_queue || (IsIppDevice(m_uri) && !m_http))
            return;
        m_info = cupsCopyDestInfo(http(), dest());
    }
    ~IppMedia() {
        if (m_info)
            cupsFreeDestInfo(m_info);
    }
    IppMedia(const IppMedia&) = delete;
    IppMedia& operator=(const IppMedia&) = delete;

    // The medium `name`, or the default one when `name` is empty.
    std::optional<cups_size_t> size(const QByteArray& name) {
        if (!m_info)
            return std::nullopt;
        cups_size_t size{};
        const int found =
            name.isEmpty()
                ? cupsGetDestMediaDefault(http(), dest(), m_info, CUPS_MEDIA_FLAGS_DEFAULT, &size)
                : cupsGetDestMediaByName(http(), dest(), m_info, name.constData(),
                                         CUPS_MEDIA_FLAGS_DEFAULT, &size);
        if (!found || size.width <= 0 || size.length <= 0)
            return std::nullopt;
        return size;
    }

    QStringList names() {
        QStringList names;
        const int count =
            m_info ? cupsGetDestMediaCount(http(), dest(), m_info, CUPS_MEDIA_FLAGS_DEFAULT) : 0;
        for (int i = 0; i < count; ++i) {
            cups_size_t size{};
            if (cupsGetDestMediaByIndex(http(), dest(), m_info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size))
                names.append(QString::fromUtf8(size.media));
        }
        return names;
    }

private:
    cups_dest_t* dest() const { return m_printer ? m_printer.get() : m_queue.get(); }
    http_t* http() const { return m_http ? m_http.get() : CUPS_HTTP_DEFAULT; }

    QByteArray m_name;
    CupsDests m_queue;
    QByteArray m_uri;
    CupsDests m_printer;
    HttpHandle m_http;
    cups_dinfo_t* m_info = nullptr;
};

std::optional<PaperArea> ippPaperArea(const QString& queue, const QString& paperKeyword) {
    const std::optional<cups_size_t> size = IppMedia(queue).size(paperKeyword.toUtf8());
    if (!size)
        return std::nullopt;
    constexpr double kPointsPerHundredthMm = 72.0 / 2540.0;
    const auto points = [](int hundredths) { return hundredths * kPointsPerHundredthMm; };
    PaperArea area;
    area.keyword = QString::fromUtf8(size->media);
    area.size = QSizeF(points(size->width), points(size->length));
    area.imageable = QRectF(points(size->left), points(size->top),
                            points(size->width - size->left - size->right),
                            points(size->length - size->top - size->bottom));
    return area;
}

} // namespace

std::optional<PaperArea> QueuePaperArea(const QString& queue, const QString& paperKeyword) {
    const PpdFacts facts = ReadQueuePpd(queue);
    if (!facts.found)
        return ippPaperArea(queue, paperKeyword);
    const QString keyword = paperKeyword.isEmpty() ? facts.defaultPageSize : paperKeyword;
    for (const PpdPaper& paper : facts.papers) {
        if (paper.keyword == keyword && !paper.imageable.isEmpty())
            return PaperArea{paper.keyword, paper.points, paper.imageable};
    }
    return std::nullopt;
}

QList<PaperName> QueuePaperNames(const QString& queue) {
    QList<PaperName> names;
    const PpdFacts facts = ReadQueuePpd(queue);
    if (!facts.found) {
        for (const QString& media : IppMedia(queue).names())
            names.append({media, media});
        return names;
    }
    for (const PpdPaper& paper : facts.papers)
        names.append({paper.keyword, paper.text});
    return names;
}

} // namespace zelkora::printing
