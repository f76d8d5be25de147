#pragma once

// Whether a label type's chosen label is large enough for the badge design, told where the
// label is chosen.

#include "printing/ppdaccess.h"

#include <QString>

namespace zelkora::label {

// The note for a badge on `paper`: empty when the design fits at a readable size, else what to
// tell, with the size the badge would print at.
QString BadgeFitNote(const printing::PaperArea& paper);

// The note for the paper of stored Paper Size position `paperSize` on printer `printer` (the
// CUPS default queue when empty); empty when it fits or the queue tells nothing of its paper.
QString LabelPaperFitNote(const QString& printer, int paperSize);

} // namespace zelkora::label
